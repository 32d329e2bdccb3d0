// The upgrade manager's window and its two buttons against pyftpdlib.

#include "core/ftp/account.h"
#include "support/ftp_servers.h"
#include "support/recorders.h"
#include "support/screenshots.h"
#include "support/test_files.h"
#include "ui/compress/compression_window.h"
#include "ui/ftp/transfer_window.h"
#include "ui/upgrade/upgrade_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace korekta;

TEST(UpgradeManager, LayoutAndBothDirections) {
    upgrade::TUnvFUpgr window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("  UPGRADE MANAGER*"));
    EXPECT_EQ(window.size(), QSize(260, 104));
    EXPECT_EQ(window.TitleLabel->text(), QStringLiteral("INSTALACJA NA FTP"));
    EXPECT_EQ(window.doFTP->geometry(), QRect(152, 38, 87, 21));
    EXPECT_EQ(window.zFTP->geometry(), QRect(152, 65, 87, 19));
    // A screenshot can be saved of the window as built.
    EXPECT_FALSE(test::saveScreenshot(window, QStringLiteral("upgrade_manager")).isEmpty());

    const auto server = test::startPyFtpd();
    ASSERT_TRUE(server->started()) << server->why().toStdString();
    QDir().mkpath(server->root() + QStringLiteral("/Upgrade"));
    test::RecordingPresenter presenter;
    test::InstantTicks ticks;
    // The transfer and compression windows provide the services the manager uses; the transfer's
    // port points at the pyftpdlib server.
    ftp::TUnvFCFtp transfer(test::kKeyHostUser, test::kKeyPassword);
    transfer.FTP1.Port = server->port();
    compress::TUnvFMZip compression;
    // The manager receives the server's account in stored form.
    window.setServices(transfer.service(), compression.service(), test::storedAccountOf(*server));
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("Ramplo.exe"));
    test::writeFile(exe, QByteArray("ramplo ").repeated(30000));
    // Names the program file that doFTPClick packs and sends. It is removed right after the click,
    // so later tests do not see it.
    qputenv("KOREKTA_RAMPLO_EXE", QFile::encodeName(exe));
    window.doFTPClick();
    qunsetenv("KOREKTA_RAMPLO_EXE");
    // A successful send gives one message: the remote path of the package.
    ASSERT_EQ(presenter.entries.size(), 1u);
    EXPECT_EQ(presenter.entries[0].text, QStringLiteral("//Upgrade/Ramplo/Ramplo.cab"));
    EXPECT_TRUE(QFile::exists(server->root() + QStringLiteral("/Upgrade/Ramplo/Ramplo.cab")));

    // Back into a new time-stamped folder beside the program.
    window.zFTPClick();
    ASSERT_EQ(presenter.entries.size(), 2u);
    // Backslashes become slashes, so the path can be compared with applicationDirPath.
    const QString fetched = QString(presenter.entries[1].text).replace(QLatin1Char('\\'), QLatin1Char('/'));
    EXPECT_TRUE(fetched.startsWith(QCoreApplication::applicationDirPath() + QStringLiteral("/Update")))
        << fetched.toStdString();
    // The fetched file has the same bytes as the original program.
    EXPECT_EQ(test::readFile(fetched), test::readFile(exe));
    // Removes the fetched folder from beside the test program.
    QDir(QFileInfo(fetched).path()).removeRecursively();
}
