// korekta-cli ftp against scripted servers that misbehave.

#include "cli_run.h"
#include "support/scripted_ftp_server.h"
#include "support/test_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using korekta::test::FtpScript;
using korekta::test::FtpTurn;
using korekta::test::loginScript;
using korekta::test::ScriptedFtpServer;
using Lines = std::vector<std::string>;

namespace {

using korekta::test::CliRun;

CliRun ftp(std::uint16_t port, const QStringList& command, int waitMs = 30000) {
    return korekta::test::runCli(QStringList{QStringLiteral("ftp"), QStringLiteral("--host"),
                                             QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                             QString::number(port), QStringLiteral("--user"), QStringLiteral("jan"),
                                             QStringLiteral("--password"), QStringLiteral("tajne")} +
                                     command,
                                 waitMs);
}

} // namespace

TEST(CliFtp, HostileServers) {
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("got.exe"));
    // status, out and err hold the exact exit status, stdout and stderr expected from the command.
    struct Case {
        const char* name;
        FtpScript script;
        QStringList command;
        int status;
        QString out;
        QString err;
    };
    const Case cases[] = {
        {"names with control characters are printed escaped",
         loginScript({"MLSD", "SIZE"}) +
             FtpScript{{.reply = "250 CWD ok"},
                       {.pasv = true},
                       {.reply = "150 Listing",
                        .data = FtpTurn::Data::Send,
                        .dataBytes = "type=file; red\x1b[31m.exe\r\ntype=file; tab\there\x07\r\ntype=dir; plain\r\n",
                        .afterData = "226 Done"}},
         {QStringLiteral("ls"), QStringLiteral("//Upgrade")},
         0,
         QStringLiteral("red\\x1b[31m.exe\ntab\\there\\x07\nplain\n"),
         {}},
        {"a download shorter than its SIZE fails and leaves no file",
         loginScript({"SIZE"}) + FtpScript{{.reply = "213 2000"},
                                           {.pasv = true},
                                           {.reply = "150 Sending",
                                            .data = FtpTurn::Data::Send,
                                            .dataBytes = std::string(1000, 'd'),
                                            .afterData = "226 Done"}},
         {QStringLiteral("get"), QStringLiteral("//Upgrade/a.exe"), local},
         1,
         {},
         QStringLiteral("Download of \"//Upgrade/a.exe\" ended after 1000 of the 2000 bytes the server reported.\n")},
        {"a name outside the 8-bit session is refused",
         loginScript(),
         {QStringLiteral("mkdir"), QStringLiteral("//Upgrade/\u03A9mega")},
         1,
         {},
         QStringLiteral("The name \"//Upgrade/\u03A9mega\" cannot be sent: the server does not take UTF-8 names and "
                        "\"\u03A9\" has no 8-bit code.\n")},
        {"a refusal with terminal codes in its text",
         loginScript() + FtpScript{{.reply = "550 \x1b]0;owned\x07 No such folder"}},
         {QStringLiteral("cwd"), QStringLiteral("//Upgrade")},
         1,
         {},
         QStringLiteral("\\x1b]0;owned\\x07 No such folder\n")},
    };
    // Each case starts a new scripted server, so one case never sees another's connection.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer server({c.script});
        const CliRun run = ftp(server.port(), c.command);
        // finish is called only after the client process has ended, so received() below holds the
        // whole exchange.
        server.finish();
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        // Every case must leave no got.exe behind. For the short download, this is the check that
        // the partial file was removed.
        EXPECT_FALSE(QFile::exists(local));
        // For mkdir, the refused name must never be sent: the lines the server received on the
        // first connection are exactly the login lines plus QUIT.
        if (c.command[0] == QLatin1String("mkdir")) {
            Lines loginOnly = korekta::test::kLoginLines;
            loginOnly.push_back("QUIT");
            EXPECT_EQ(server.received().at(0), loginOnly); // nothing of the name went out
        }
    }
}

// The default time limit, checked once: a greeting at one byte a second
// ends with 10060 after 60 seconds, not later.
TEST(CliFtp, TheDefaultTimeLimitHoldsAgainstATrickle) {
    // The greeting is 4 + 200 = 204 bytes. At one byte a second it would take about 204 s to
    // arrive, well past the 60 s limit.
    ScriptedFtpServer server({FtpScript{{.raw = korekta::test::trickleBytes("220 " + std::string(200, 'z'), 1000)}}});
    QElapsedTimer timer;
    timer.start();
    // Waits up to 120 s, so the CLI's own limit ends the run and not runCli's.
    const CliRun run = ftp(server.port(), {QStringLiteral("size"), QStringLiteral("//a")}, 120000);
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, QStringLiteral("Socket Error # 10060\r\nConnection timed out.\n"));
    // The window of at least 59 s and under 75 s shows that the limit counts from the start. A
    // limit reset by each byte would run until the whole greeting had arrived.
    EXPECT_GE(elapsed, 59000);
    EXPECT_LT(elapsed, 75000);
}
