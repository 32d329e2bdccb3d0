// korekta-cli package against pyftpdlib.

#include "cli_run.h"
#include "support/ftp_servers.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using korekta::test::readFile;
using korekta::test::runCli;
using korekta::test::writeFile;

// package send turns Prog.exe into Prog.cab under //Upgrade/P and prints the cab's path. fetch
// unpacks it into a folder and prints the extracted file, and list shows the cab by name.
TEST(CliPackage, SendFetchList) {
    const auto server = korekta::test::startPyFtpd();
    ASSERT_TRUE(server->started()) << server->why().toStdString();
    // The Upgrade folder is made directly on disk under the server root, so the remote //Upgrade
    // exists before the send.
    QDir().mkpath(server->root() + QStringLiteral("/Upgrade"));
    const QStringList account{QStringLiteral("package"),
                              QStringLiteral("--host"),
                              QStringLiteral("127.0.0.1"),
                              QStringLiteral("--port"),
                              QString::number(server->port()),
                              QStringLiteral("--user"),
                              server->user(),
                              QStringLiteral("--password"),
                              server->password()};
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("Prog.exe"));
    // The program is 8 × 20000 = 160000 bytes of repeated text.
    writeFile(exe, QByteArray("program ").repeated(20000));
    const auto sent = runCli(account + QStringList{QStringLiteral("send"), exe, QStringLiteral("//Upgrade/P")});
    ASSERT_EQ(sent.status, 0) << sent.err.toStdString();
    EXPECT_EQ(sent.out, QStringLiteral("//Upgrade/P/Prog.cab\n"));
    const QString got = dir.filePath(QStringLiteral("got"));
    const auto fetched =
        runCli(account + QStringList{QStringLiteral("fetch"), QStringLiteral("//Upgrade/P/Prog.cab"), got});
    ASSERT_EQ(fetched.status, 0) << fetched.err.toStdString();
    EXPECT_EQ(fetched.out, got + QStringLiteral("/Prog.exe\n"));
    // The round trip must give back the original bytes exactly.
    EXPECT_EQ(readFile(got + QStringLiteral("/Prog.exe")), readFile(exe));
    const auto listed = runCli(account + QStringList{QStringLiteral("list"), QStringLiteral("//Upgrade/P/")});
    EXPECT_EQ(listed.out, QStringLiteral("Prog.cab\n"));
    const auto missing =
        runCli(account + QStringList{QStringLiteral("fetch"), QStringLiteral("//Upgrade/P/none.cab"), got});
    // A missing cab gives status 1 and prints no path.
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    // send without a destination folder is a usage error.
    EXPECT_EQ(runCli(account + QStringList{QStringLiteral("send"), exe}).status, 2);
}
