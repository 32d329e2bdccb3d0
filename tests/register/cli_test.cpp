/*
 * Runs the built command-line tool as a child process against an XML fixture and checks its exit
 * codes and exact output. `cli()` starts the program, waits up to 30 seconds, and returns the
 * status with stdout and stderr decoded as UTF-8. The single test covers the dump, a matching and
 * a failing find, an evaluation error, usage errors and help.
 */
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct CliRun {
    int status;
    QString out;
    QString err;
};

CliRun cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KOREKTA_CLI_PATH), args);
    // If the tool does not finish in time, the test goes on with whatever has been read so far, so
    // the expectations fail instead of the test hanging.
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

const QString kFixture = QStringLiteral(KOREKTA_SOURCE_DIR "/tests/register/fixtures/conc.xml");

} // namespace

TEST(Cli, RegisterCommands) {
    const CliRun dump = cli({QStringLiteral("register-dump"), kFixture});
    EXPECT_EQ(dump.status, 0);
    // Output is tab-separated with a header row; in the expected text each `\\\\` is two backslash
    // characters, so backslashes inside values come out doubled while forward slashes stay as they
    // are.
    EXPECT_EQ(dump.out, QStringLiteral("id\tip\tsys\tsexe\topc\n"
                                       "51400\t10.1.1.21\tRARIROROR ER\tC:/Prod/Prod.exe\tCONNECT\n"
                                       "51401\t10.1.1.21\tDEZURIREV OZ\tC:\\\\Manager\\\\Mang.exe\tCONNECT\n"
                                       "51402\t10.1.1.22\tZURUZAVIR UV\tD:\\\\Rejestracja\\\\Rejs.exe\tCONNECT\n"
                                       "51403\t10.1.1.23\tZURUZAVIR UV\t\\N\tCONNECT\n"));

    // The column list "sys;ip" is followed by one value per column; the expected output is the
    // tool's "found 2" line, then the single matching row.
    const CliRun found = cli({QStringLiteral("register-find"), kFixture, QStringLiteral("sys;ip"),
                              QStringLiteral("ZURUZAVIR UV"), QStringLiteral("10.1.1.22")});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out,
              QStringLiteral("found 2\n51402\t10.1.1.22\tZURUZAVIR UV\tD:\\\\Rejestracja\\\\Rejs.exe\tCONNECT\n"));

    const CliRun missing =
        cli({QStringLiteral("register-find"), kFixture, QStringLiteral("ip"), QStringLiteral("1.2.3.4")});
    // The exit statuses tell the cases apart: 0 for success, 3 for no match, 1 for an evaluation
    // error with its text on stderr, and 2 for a missing argument or an unknown command.
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.out, QStringLiteral("not found\n"));

    const CliRun failed = cli({QStringLiteral("register-find"), kFixture, QStringLiteral("host"), QStringLiteral("x")});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, QStringLiteral("[DataStore][Stan][Eval]-100. Column or function [host] is not found\n"));

    EXPECT_EQ(cli({QStringLiteral("register-dump")}).status, 2);
    EXPECT_EQ(cli({QStringLiteral("nonsense")}).status, 2);
    const CliRun help = cli({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("register-find")));
}
