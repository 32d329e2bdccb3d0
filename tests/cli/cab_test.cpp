// korekta-cli cab: pack, list and extract, with their errors.

#include "cli_run.h"
#include "core/compress/cabinet_format.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using korekta::test::readFile;
using korekta::test::runCli;
using korekta::test::writeFile;

// Packs two files with default options and with --none, checks the progress output and the
// listing, then extracts with and without --overwrite.
TEST(CliCab, PackListExtract) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("in/a.exe"));
    const QString b = dir.filePath(QStringLiteral("in/b.txt"));
    writeFile(a, QByteArray(70000, 'a'));
    writeFile(b, "bravo");
    const QString cab = dir.filePath(QStringLiteral("p.cab"));
    // The same pack and list checks run once for each option set.
    for (const QStringList& options : {QStringList{}, QStringList{QStringLiteral("--none")}}) {
        SCOPED_TRACE(options.join(u' ').toStdString());
        const auto packed = runCli(QStringList{QStringLiteral("cab"), QStringLiteral("pack")} + options +
                                   QStringList{QStringLiteral("--progress"), cab, a, b});
        ASSERT_EQ(packed.status, 0) << packed.err.toStdString();
        // 70005 is the total input size: 70000 bytes plus the 5 bytes of "bravo". It must either
        // end the progress output or appear between tabs.
        EXPECT_TRUE(packed.err.endsWith(QStringLiteral("70005\n")) || packed.err.contains(QStringLiteral("\t70005\t")))
            << packed.err.toStdString();
        const auto listed = runCli({QStringLiteral("cab"), QStringLiteral("list"), cab});
        EXPECT_EQ(listed.status, 0);
        // SkipEmptyParts drops the empty part after the last newline, so two lines mean two
        // entries.
        const QStringList lines = listed.out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2);
        // Each line begins with the name and the size, tab-separated, in packing order.
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("a.exe\t70000\t"))) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("b.txt\t5\t"))) << lines[1].toStdString();
        // section from field 2 to the end is the timestamp alone, 19 characters long.
        EXPECT_EQ(lines[1].section(u'\t', 2).size(), 19); // YYYY-MM-DD hh:mm:ss
    }
    const QString out = dir.filePath(QStringLiteral("out"));
    const auto extracted = runCli({QStringLiteral("cab"), QStringLiteral("extract"), cab, out});
    EXPECT_EQ(extracted.status, 0) << extracted.err.toStdString();
    // Only a.exe is compared here; b.txt is checked after the overwrite run.
    EXPECT_EQ(readFile(out + QStringLiteral("/a.exe")), QByteArray(70000, 'a'));
    // Existing files are kept unless --overwrite.
    writeFile(out + QStringLiteral("/b.txt"), "mine");
    const auto kept = runCli({QStringLiteral("cab"), QStringLiteral("extract"), cab, out});
    EXPECT_EQ(kept.status, 0);
    // A kept file still exits 0 and is reported in err.
    EXPECT_TRUE(kept.err.contains(QStringLiteral("exists: "))) << kept.err.toStdString();
    EXPECT_EQ(readFile(out + QStringLiteral("/b.txt")), QByteArray("mine"));
    EXPECT_EQ(
        runCli({QStringLiteral("cab"), QStringLiteral("extract"), QStringLiteral("--overwrite"), cab, out}).status, 0);
    EXPECT_EQ(readFile(out + QStringLiteral("/b.txt")), QByteArray("bravo"));
}

// Exit status 1 is an operation failure with its message; status 2 is a usage error.
TEST(CliCab, Errors) {
    QTemporaryDir dir;
    const QString cab = dir.filePath(QStringLiteral("x.cab"));
    writeFile(dir.filePath(QStringLiteral("b.txt")), "bravo");
    // A missing source fails the pack even though b.txt exists.
    const auto refused = runCli({QStringLiteral("cab"), QStringLiteral("pack"), cab,
                                 dir.filePath(QStringLiteral("missing.exe")), dir.filePath(QStringLiteral("b.txt"))});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, QStringLiteral("cabinet error 1: a source file cannot be opened\n"));

    const QString plain = dir.filePath(QStringLiteral("plain.cab"));
    // A plain text file with a .cab name is rejected by its content, not by its name.
    writeFile(plain, "this is not a cabinet, though its name says so; it is long enough");
    const auto notCab = runCli({QStringLiteral("cab"), QStringLiteral("extract"), plain, dir.path()});
    EXPECT_EQ(notCab.status, 1);
    EXPECT_EQ(notCab.err, QStringLiteral("cabinet error 2: file is not a cabinet\n"));

    QByteArray multi = readFile(cab);
    // A nonzero cabinet index in the header marks one part of a multi-cabinet set, which extract
    // refuses.
    multi[int(korekta::compress::cab::kHeaderCabinetIndex)] = 1;
    const QString part = dir.filePath(QStringLiteral("part.cab"));
    writeFile(part, multi);
    const auto multiPart = runCli({QStringLiteral("cab"), QStringLiteral("extract"), part, dir.path()});
    EXPECT_EQ(multiPart.status, 1);
    EXPECT_EQ(multiPart.err, QStringLiteral("MultiPart Cab Files not supported\n"));

    // Each of these argument lists is malformed: no subcommand, pack without sources, list without
    // a file, and list with --none.
    for (const QStringList& wrong :
         {QStringList{QStringLiteral("cab")}, QStringList{QStringLiteral("cab"), QStringLiteral("pack"), cab},
          QStringList{QStringLiteral("cab"), QStringLiteral("list")},
          QStringList{QStringLiteral("cab"), QStringLiteral("list"), QStringLiteral("--none"), cab}}) {
        EXPECT_EQ(runCli(wrong).status, 2) << wrong.join(u' ').toStdString();
    }
}

// Creates a zip of one file, fails on a missing source and on a non-archive, and extracts the
// original bytes.
TEST(CliZip, CreateAndExtract) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Ramplo.exe"));
    writeFile(file, QByteArray(20000, 'r'));
    const QString zip = dir.filePath(QStringLiteral("r.zip"));
    EXPECT_EQ(runCli({QStringLiteral("zip"), QStringLiteral("create"), zip, file}).status, 0);
    const auto missing =
        runCli({QStringLiteral("zip"), QStringLiteral("create"), zip, dir.filePath(QStringLiteral("none.exe"))});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("No file \""))) << missing.err.toStdString();
    const QString out = dir.filePath(QStringLiteral("out"));
    EXPECT_EQ(runCli({QStringLiteral("zip"), QStringLiteral("extract"), zip, out}).status, 0);
    EXPECT_EQ(readFile(out + QStringLiteral("/Ramplo.exe")), QByteArray(20000, 'r'));
    writeFile(dir.filePath(QStringLiteral("plain.zip")), "no archive");
    const auto notZip =
        runCli({QStringLiteral("zip"), QStringLiteral("extract"), dir.filePath(QStringLiteral("plain.zip")), out});
    EXPECT_EQ(notZip.status, 1);
    EXPECT_FALSE(notZip.err.isEmpty());
    // zip list with two arguments exits 2, as a usage error.
    EXPECT_EQ(runCli({QStringLiteral("zip"), QStringLiteral("list"), zip, out}).status, 2);
}
