// korekta-cli correct and ftp --progress against a real FTP server.

#include "cli_run.h"
#include "support/ftp_servers.h"
#include "support/test_files.h"
#include "support/workstation.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korekta;
using test::readFile;
using test::writeFile;

namespace {

using test::CliRun;

// Each test gets its own pyftpd server, a Velmar folder under that server's root and three old
// executables in a temporary workstation folder, whose paths are stored in exe. The server must
// start first, because the Velmar folder is made under its root.
class CorrectCommand : public ::testing::Test {
protected:
    void SetUp() override {
        server = test::startPyFtpd();
        // The ASSERT ends the test here, before makeVelmarFolder is given the root of a server
        // that never started.
        ASSERT_TRUE(server->started()) << server->why().toStdString();
        velmar = test::makeVelmarFolder(server->root());
        test::makeOldExecutables(workstation.path(), exe);
    }

    // TEMP points at a folder owned by this test, so downloads from one test never mix with
    // another's and the copied register can be checked there. The 60-second limit is twice
    // runCli's default, because these runs talk to a real server.
    CliRun cli(const QStringList& args) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TEMP"), temp.path());
        return test::runCli(args, 60000, env);
    }
    // The connection options that are appended after a command so it reaches this test's server.
    QStringList account() const {
        return {QStringLiteral("--host"),        QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                QString::number(server->port()), QStringLiteral("--user"),    server->user(),
                QStringLiteral("--password"),    server->password()};
    }
    // Publishes the register as CONC.xml in the Velmar folder. ErrorsAndUsage shows correct asking
    // the server for //Upgrade/Velmar/CONC.xml.
    void publish(const std::vector<test::Row>& rows) const {
        writeFile(QDir(velmar).filePath(QStringLiteral("CONC.xml")), test::registerXml(rows));
    }
    // Builds one line of correct's output: the slot number, kSys for that slot and the outcome,
    // separated by tabs. For example, slotLine(1, "current") gives "1", a tab, kSys[1], a tab and
    // "current", followed by a newline.
    QString slotLine(int slot, const QString& outcome) const {
        return QStringLiteral("%1\t%2\t%3\n").arg(slot).arg(test::kSys[slot], outcome);
    }

    const QString address = QStringLiteral("10.20.30.40");
    std::unique_ptr<test::RealFtpServer> server;
    QTemporaryDir temp;
    QTemporaryDir workstation;
    QString velmar;
    std::array<QString, 3> exe;
};

} // namespace

TEST_F(CorrectCommand, CorrectsAWorkstationAsStartDoes) {
    // Only exe[1] gets this fixed date. The first run reports it current although no p1.exe is
    // published.
    test::setDate(exe[1], QDateTime(QDate(2022, 1, 10), QTime(9, 0)));
    publish({{address, test::kSys[0], test::registerPath(exe[0])},
             {address, test::kSys[1], test::registerPath(exe[1])},
             {address, test::kSys[2], test::registerPath(exe[2])}});
    writeFile(QDir(velmar).filePath(QStringLiteral("p0.exe")), "new build 0");
    // UpdateRB.exe sits beside the programs and must be gone after the first run.
    const QString updater = QFileInfo(exe[0]).dir().filePath(QStringLiteral("UpdateRB.exe"));
    writeFile(updater, "updater");

    // p2.exe is not on the server yet: incomplete, exit 3.
    const CliRun first = cli(QStringList{QStringLiteral("correct"), QStringLiteral("--address"), address} + account());
    // Status 3 means the run did not complete: one slot failed while the others were handled.
    EXPECT_EQ(first.status, 3) << first.err.toStdString();
    EXPECT_EQ(first.out, slotLine(0, QStringLiteral("updated")) + slotLine(1, QStringLiteral("current")) +
                             slotLine(2, QStringLiteral("failed: missing or empty on the server")));
    EXPECT_TRUE(first.err.contains(QStringLiteral("Brak pliku //Upgrade/Velmar/p2.exe na FTP !")));
    EXPECT_EQ(readFile(exe[0]), QByteArray("new build 0"));
    // The replaced program is kept beside the new one as p0.exx, with its old contents.
    EXPECT_EQ(readFile(QFileInfo(exe[0]).dir().filePath(QStringLiteral("p0.exx"))), QByteArray("old build 0"));
    EXPECT_FALSE(QFile::exists(updater));
    // The register fetched from the server is left in TEMP as CONC.xml.
    EXPECT_TRUE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("CONC.xml"))));
    EXPECT_EQ(readFile(exe[2]), QByteArray("old build 2"));

    // Published: the second run completes it, with the progress on stderr.
    writeFile(QDir(velmar).filePath(QStringLiteral("p2.exe")), QByteArray(300000, 'n'));
    const CliRun second =
        cli(QStringList{QStringLiteral("correct"), QStringLiteral("--progress"), QStringLiteral("--address"), address} +
            account());
    // Slot 0 now reports current, so the build fetched by the first run counts as up to date.
    EXPECT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_EQ(second.out, slotLine(0, QStringLiteral("current")) + slotLine(1, QStringLiteral("current")) +
                              slotLine(2, QStringLiteral("updated")));
    EXPECT_EQ(readFile(exe[2]), QByteArray(300000, 'n'));
    // With --progress, stderr shows the local path in TEMP, a backslash and the file name, then
    // two spaces and the server path.
    EXPECT_TRUE(second.err.contains(QStringLiteral("100% ") + temp.path() + QStringLiteral("\\p2.exe")))
        << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(QStringLiteral("  //Upgrade/Velmar/p2.exe\n")));
}

TEST_F(CorrectCommand, RefusedWhileAProgramRuns) {
    const QString local = workstation.filePath(QStringLiteral("CONC.xml"));
    writeFile(local, test::registerXml({{address, test::kSys[0], test::registerPath(exe[0])},
                                        {address, test::kSys[1], test::registerPath(exe[1])}}));
    // Running is kept alive to the end of the test, so it covers the correct run below.
    const test::Running running(exe[1]);
    // A local register: no server is asked at all.
    const CliRun run = cli({QStringLiteral("correct"), QStringLiteral("--register"), local, QStringLiteral("--address"),
                            address, QStringLiteral("--port"), QStringLiteral("1"), QStringLiteral("--host"),
                            QStringLiteral("127.0.0.1"), QStringLiteral("--user"), QStringLiteral("x")});
    // Status 2, with exe[0] left unchanged: while slot 1 runs, slot 0 is not corrected, and slot
    // 2, which has no register row, reports absent.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, QStringLiteral("Należy wcześniej wyjść z programu VADUDO ZOVA. !\n"));
    EXPECT_EQ(run.out, slotLine(0, QStringLiteral("failed: not corrected while a program runs")) +
                           slotLine(1, QStringLiteral("running")) + slotLine(2, QStringLiteral("absent")));
    EXPECT_EQ(readFile(exe[0]), QByteArray("old build 0"));
}

TEST_F(CorrectCommand, ErrorsAndUsage) {
    const CliRun unreachable =
        cli({QStringLiteral("correct"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
             QStringLiteral("1"), QStringLiteral("--user"), QStringLiteral("x")});
    // Without a register nothing is checked: every slot fails, nothing is touched.
    const QString unknown = QStringLiteral("failed: status unknown: the register could not be loaded");
    // Port 1 refuses the connection. The run ends 3 and every slot reports that its status is
    // unknown.
    EXPECT_EQ(unreachable.status, 3);
    EXPECT_EQ(unreachable.err, QStringLiteral("Socket Error # 10061\r\nConnection refused.\n"));
    EXPECT_EQ(unreachable.out, slotLine(0, unknown) + slotLine(1, unknown) + slotLine(2, unknown));
    const CliRun missingRegister =
        cli(QStringList{QStringLiteral("correct"), QStringLiteral("--address"), address} + account());
    EXPECT_EQ(missingRegister.status, 3);
    // The server is reachable but no register is published. The run still ends 3, and stderr
    // starts with the missing-file message.
    EXPECT_TRUE(missingRegister.err.startsWith(QStringLiteral("Brak pliku //Upgrade/Velmar/CONC.xml na FTP !\n")));
    // Each of these option sets must be a usage error: port 0, --host given alone, --register
    // without a file, and an unknown option.
    for (const QStringList& wrong :
         {QStringList{QStringLiteral("--port"), QStringLiteral("0")},
          QStringList{QStringLiteral("--host"), QStringLiteral("h")}, QStringList{QStringLiteral("--register")},
          QStringList{QStringLiteral("--colour"), QStringLiteral("red")}}) {
        EXPECT_EQ(cli(QStringList{QStringLiteral("correct")} + wrong).status, 2) << wrong.join(u' ').toStdString();
    }
}

TEST_F(CorrectCommand, FtpProgressLines) {
    const QString local = workstation.filePath(QStringLiteral("big.bin"));
    // A 1,000,000-byte upload, long enough to produce at least three progress lines.
    writeFile(local, QByteArray(1000000, 'b'));
    const QStringList ftp = QStringList{QStringLiteral("ftp"), QStringLiteral("--progress")} + account();
    const CliRun put = cli(ftp + QStringList{QStringLiteral("put"), local, QStringLiteral("/big.bin")});
    ASSERT_EQ(put.status, 0) << put.err.toStdString();
    // Progress goes to stderr, one line per report. Each line holds the percentage in four
    // characters (" 30%" or "100%"), a space, the local path, two spaces and the remote path.
    const QStringList lines = put.err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), QStringLiteral(" 30% ") + local + QStringLiteral("  /big.bin")); // the window's start
    EXPECT_EQ(lines.last(), QStringLiteral("100% ") + local + QStringLiteral("  /big.bin"));
    const QString back = workstation.filePath(QStringLiteral("back.bin"));
    const CliRun get = cli(ftp + QStringList{QStringLiteral("get"), QStringLiteral("/big.bin"), back});
    ASSERT_EQ(get.status, 0) << get.err.toStdString();
    EXPECT_TRUE(get.err.endsWith(QStringLiteral("100% ") + back + QStringLiteral("  /big.bin\n")));
    // The download comes back with the full 1,000,000 bytes.
    EXPECT_EQ(readFile(back).size(), 1000000);
}
