// The correction run without a window: the paths it works with, and the run
// itself through the transfer service against a real FTP server.

#include "core/correction/correction_run.h"

#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::correction;

TEST(CorrectionPaths, BackupAndUpdater) {
    EXPECT_EQ(backupPath(QStringLiteral("D:\\Rej\\rj.exe")), QStringLiteral("D:\\Rej\\rj.exx"));
    EXPECT_EQ(backupPath(QStringLiteral("D:\\Rej\\rj")), QStringLiteral("D:\\Rej\\rj.exx"));
    EXPECT_EQ(backupPath(QStringLiteral("D:\\Rej.v2\\rj")), QStringLiteral("D:\\Rej.v2\\rj.exx"));
    EXPECT_EQ(updaterPath(QStringLiteral("D:\\Rej\\rj.exe")), QStringLiteral("D:\\Rej\\UpdateRB.exe"));
    EXPECT_FALSE(InstallSlot(QString(), QStringLiteral("C:\\tmp\\x"), 10));
}
