/*
 * Runs the built korekta-cli binary with its register and probe commands and checks the exit
 * status and the exact text on stdout or stderr. Each call starts a new process through runCli, so
 * no state carries from one check to the next. The register checks read a fixture file from the
 * source tree. The statuses pinned here are 0 for success, 1 for a failing query, 2 for a usage
 * error and 3 for a search with no match.
 */
#include "cli_run.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using korekta::test::CliRun;

// Keeps runCli's 30-second limit and the inherited environment, so a hung command shows up as
// status -1.
CliRun cli(const QStringList& args) {
    return korekta::test::runCli(args);
}

const QString kFixture = QStringLiteral(KOREKTA_SOURCE_DIR "/tests/core/register/fixtures/conc.xml");

} // namespace

TEST(Cli, RegisterCommands) {
    const CliRun dump = cli({QStringLiteral("register-dump"), kFixture});
    EXPECT_EQ(dump.status, 0);
    // The dump prints one tab-separated header line and then one line per row, with a NULL path
    // shown as \N. The backslashes in the two Windows paths come out doubled in the output, and
    // the C++ literal doubles them again.
    EXPECT_EQ(dump.out, QStringLiteral("id\tip\tsys\tsexe\topc\n"
                                       "51400\t10.1.1.21\tRARIROROR ER\tC:/Prod/Prod.exe\tCONNECT\n"
                                       "51401\t10.1.1.21\tDEZURIREV OZ\tC:\\\\Manager\\\\Mang.exe\tCONNECT\n"
                                       "51402\t10.1.1.22\tZURUZAVIR UV\tD:\\\\Rejestracja\\\\Rejs.exe\tCONNECT\n"
                                       "51403\t10.1.1.23\tZURUZAVIR UV\t\\N\tCONNECT\n"));

    // The field list is split on ';' and each name is paired with the value at the same position.
    // The match is 51402, the third dumped row, so "found 2" counts rows from zero.
    const CliRun found = cli({QStringLiteral("register-find"), kFixture, QStringLiteral("sys;ip"),
                              QStringLiteral("ZURUZAVIR UV"), QStringLiteral("10.1.1.22")});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out,
              QStringLiteral("found 2\n51402\t10.1.1.22\tZURUZAVIR UV\tD:\\\\Rejestracja\\\\Rejs.exe\tCONNECT\n"));

    const CliRun missing =
        cli({QStringLiteral("register-find"), kFixture, QStringLiteral("ip"), QStringLiteral("1.2.3.4")});
    // No match gives status 3 and "not found" on stdout, not stderr.
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.out, QStringLiteral("not found\n"));

    const CliRun failed = cli({QStringLiteral("register-find"), kFixture, QStringLiteral("host"), QStringLiteral("x")});
    EXPECT_EQ(failed.status, 1);
    // An unknown column name gives status 1, with the evaluation error on stderr and no dump.
    EXPECT_EQ(failed.err, QStringLiteral("[DataStore][Stan][Eval]-100. Column or function [host] is not found\n"));

    // A missing file argument and an unknown command are both usage errors.
    EXPECT_EQ(cli({QStringLiteral("register-dump")}).status, 2);
    EXPECT_EQ(cli({QStringLiteral("nonsense")}).status, 2);
    const CliRun help = cli({QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("register-find")));
}

TEST(Cli, ProbeCommands) {
    const CliRun running = cli({QStringLiteral("probe"), QStringLiteral("running"), QStringLiteral("KOREKTA-CLI")});
    EXPECT_EQ(running.status, 0);
    EXPECT_EQ(running.out, QStringLiteral("true\n")); // the command line itself runs
    EXPECT_EQ(cli({QStringLiteral("probe"), QStringLiteral("running"), QString()}).out, QStringLiteral("false\n"));

    const CliRun missing =
        cli({QStringLiteral("probe"), QStringLiteral("file"), QStringLiteral("C:\\no\\such\\x.exe")});
    EXPECT_EQ(missing.status, 0);
    // Even when the path does not exist, the file probe succeeds with size 0, the 1900-01-01
    // timestamp and a trailing true.
    EXPECT_EQ(missing.out, QStringLiteral("0 1900-01-01 00:00:00 true\n"));

    const CliRun fixture = cli({QStringLiteral("probe"), QStringLiteral("file"), kFixture});
    EXPECT_EQ(fixture.status, 0);
    // Only the size prefix and the trailing flag are pinned, because the timestamp between them
    // depends on the checkout.
    EXPECT_TRUE(fixture.out.startsWith(QString::number(QFileInfo(kFixture).size()) + QLatin1Char(' ')));
    EXPECT_TRUE(fixture.out.endsWith(QStringLiteral(" true\n")));

    const CliRun address = cli({QStringLiteral("probe"), QStringLiteral("address")});
    EXPECT_EQ(address.status, 0);
    EXPECT_TRUE(address.out.endsWith(QLatin1Char('\n')));

    // An unknown probe kind, or no kind at all, is a usage error.
    EXPECT_EQ(cli({QStringLiteral("probe"), QStringLiteral("disk")}).status, 2);
    EXPECT_EQ(cli({QStringLiteral("probe")}).status, 2);
}
