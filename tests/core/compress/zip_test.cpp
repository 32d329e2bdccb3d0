// Single-file ZIP archives: writing in place only when complete, unpacking
// that never leaves its folder, and the field's tools on both sides.

#include "core/compress/zip_archive.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

using namespace korekta;
using namespace korekta::compress;
using test::readFile;
using test::writeFile;

namespace {

// Tests writeZip, which packs one file into a ZIP archive, and unpackZip, which extracts an
// archive into a folder; each returns false and fills a reason when it fails. buildZip uses libzip
// directly to write archives with entry names and attributes that unpackZip must refuse, and tool
// runs zip, unzip or python3 for the checks against other tools. The tests cover replacing an
// archive only after a write succeeds, checking every entry before writing any, links already
// present in the destination, corrupted stored data, and archives exchanged with the common
// command-line tools.
struct RawEntry {
    const char* name;
    QByteArray data;
    bool link = false;
};

// A ZIP archive with entries of any name, as an attacker would write it.
void buildZip(const QString& path, const std::vector<RawEntry>& entries, bool stored = false) {
    int error = 0;
    // zip_open with ZIP_EXCL fails on an existing file, so an archive left by a previous case is
    // removed first.
    QFile::remove(path);
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_EXCL, &error);
    ASSERT_NE(z, nullptr);
    for (const RawEntry& e : entries) {
        // With freep 0, libzip keeps a pointer to the buffer and reads it when zip_close writes
        // the archive, so the caller's entries must stay alive until then.
        zip_source_t* src = zip_source_buffer(z, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        // ZIP_FL_ENC_RAW stores the name bytes unchanged, so names such as "../evil.txt" or one
        // with a control character reach the archive exactly as given.
        const zip_int64_t i = zip_file_add(z, e.name, src, ZIP_FL_ENC_RAW);
        // In a void helper, ASSERT only returns from buildZip; the calling test still records the
        // failure.
        ASSERT_GE(i, 0) << e.name;
        if (stored) {
            // A stored entry keeps its bytes literally in the archive, which lets a test find them
            // and alter them.
            zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
        }
        if (e.link) {
            // The high 16 bits of the external attributes hold a Unix mode: 0120000 is the
            // symbolic-link type and 0777 the permissions, and the entry's data becomes the link's
            // target.
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, zip_uint32_t(0120777) << 16);
        }
    }
    ASSERT_EQ(zip_close(z), 0);
}

bool tool(const QString& program, const QStringList& args, const QString& folder = {}) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, args);
    // Each tool gets 60000 ms; a timeout, a crash or a non-zero exit all count as failure.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST(ZipArchives, WrittenInPlaceOnlyWhenComplete) {
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    const QString file = dir.filePath(QStringLiteral("Ramplo.exe"));
    writeFile(file, QByteArray(100000, 'r'));
    QString reason;
    ASSERT_TRUE(writeZip(zip, file, reason)) << reason.toStdString();
    const QByteArray first = readFile(zip);
    // Over an existing archive: replaced.
    writeFile(file, QByteArray(5000, 's'));
    ASSERT_TRUE(writeZip(zip, file, reason));
    // A second write over an existing archive replaces it, so the 5000-byte input yields different
    // archive bytes.
    EXPECT_NE(readFile(zip), first);
    const QByteArray second = readFile(zip);
    // With a missing input: false, the old archive as it was, nothing beside it.
    EXPECT_FALSE(writeZip(zip, dir.filePath(QStringLiteral("missing.exe")), reason));
    EXPECT_EQ(reason, QStringLiteral("No file \"%1\".").arg(dir.filePath(QStringLiteral("missing.exe"))));
    EXPECT_EQ(readFile(zip), second);
    EXPECT_FALSE(QFile::exists(zip + QStringLiteral(".korekta-new")));
    // Back out again.
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(unpackZip(zip, out, reason)) << reason.toStdString();
    EXPECT_EQ(readFile(out + QStringLiteral("/Ramplo.exe")), QByteArray(5000, 's'));
    // ZIP keeps times to two seconds, so the extracted time is the source's time rounded down to
    // an even second; a source at 1001 seconds comes back as 1000.
    EXPECT_EQ(QFileInfo(out + QStringLiteral("/Ramplo.exe")).lastModified().toSecsSinceEpoch(),
              QFileInfo(file).lastModified().toSecsSinceEpoch() / 2 * 2);
}

TEST(ZipArchives, UnpackingNeverLeavesItsFolder) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::vector<RawEntry> entries;
    };
    // Each case pairs a harmless entry with one that would land outside out or create a link, so
    // the checks show the whole archive is refused before anything is written.
    const Case cases[] = {
        {"a parent part", {{"good.txt", "g"}, {"../evil.txt", "e"}}},
        {"a parent part deeper", {{"good.txt", "g"}, {"a/../../evil.txt", "e"}}},
        {"an absolute name", {{"good.txt", "g"}, {"/tmp/evil.txt", "e"}}},
        {"a backslash absolute name", {{"good.txt", "g"}, {"\\evil.txt", "e"}}},
        {"a drive", {{"good.txt", "g"}, {"C:/evil.txt", "e"}}},
        {"a control character", {{"good.txt", "g"}, {"bad\x07.txt", "e"}}},
        {"a symbolic link entry", {{"good.txt", "g"}, {"link", "/etc/passwd", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString zip = dir.filePath(QStringLiteral("hostile.zip"));
        buildZip(zip, c.entries);
        const QString out = dir.filePath(QStringLiteral("out"));
        // out is cleared so a good.txt left by an earlier case cannot make the check fail when
        // nothing was written.
        QDir(out).removeRecursively();
        QString reason;
        EXPECT_FALSE(unpackZip(zip, out, reason));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_FALSE(QFile::exists(out + QStringLiteral("/good.txt"))) << "written before all names were checked";
        // For the parent-part cases evil.txt would resolve into dir itself; its absence shows that
        // no entry got out beside out.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("evil.txt"))));
    }
    // No ZIP at all: false, nothing written.
    const QString plain = dir.filePath(QStringLiteral("plain.zip"));
    writeFile(plain, "not an archive");
    QString reason;
    // When the archive does not open, unpackZip fails before it creates the destination folder.
    EXPECT_FALSE(unpackZip(plain, dir.filePath(QStringLiteral("none")), reason));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
}

TEST(ZipArchives, LinksAndDamagedData) {
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("two.zip"));
    // The entries are stored, so b.txt's data sits in the archive as the literal bytes "bravo",
    // which the last block edits.
    buildZip(zip, {{"sub/a.txt", "alpha"}, {"b.txt", "bravo"}}, true);
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    writeFile(victim, "keep me");
    QString reason;
    {
        const QString out = dir.filePath(QStringLiteral("out1"));
        QDir().mkpath(out);
        // A directory link at sub points out of out. Extraction into sub/a.txt fails instead of
        // following the link, and elsewhere stays empty.
        QFile::link(elsewhere, out + QStringLiteral("/sub"));
        EXPECT_FALSE(unpackZip(zip, out, reason));
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
    {
        const QString out = dir.filePath(QStringLiteral("out2"));
        QDir().mkpath(out);
        // b.txt already exists as a link to victim. Extraction replaces the link itself, so victim
        // keeps its text and b.txt no longer leads to it.
        QFile::link(victim, out + QStringLiteral("/b.txt"));
        EXPECT_TRUE(unpackZip(zip, out, reason)) << reason.toStdString();
        EXPECT_EQ(readFile(victim), QByteArray("keep me"));
        EXPECT_EQ(readFile(out + QStringLiteral("/b.txt")), QByteArray("bravo"));
    }
    {
        // A stored entry whose bytes no longer match their CRC: removed, false.
        QByteArray bytes = readFile(zip);
        // indexOf finds the stored data, since no entry name contains "bravo"; changing one byte
        // keeps the size but breaks the CRC-32.
        const qsizetype at = bytes.indexOf("bravo");
        ASSERT_GT(at, 0);
        bytes[at] = 'B';
        writeFile(zip, bytes);
        const QString out = dir.filePath(QStringLiteral("out3"));
        EXPECT_FALSE(unpackZip(zip, out, reason));
        EXPECT_FALSE(QFile::exists(out + QStringLiteral("/b.txt")));
        // After the CRC failure neither the entry nor any *.korekta-new file remains in the output
        // folder.
        EXPECT_TRUE(QDir(out).entryList({QStringLiteral("*.korekta-new")}, QDir::Files).isEmpty());
    }
}

TEST(ZipArchives, TheFieldsTools) {
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty()) {
        GTEST_SKIP() << "zip and unzip are not installed";
    }
    QTemporaryDir dir;
    // The non-ASCII name checks that other tools decode the stored name to the same text.
    const QString file = dir.filePath(QStringLiteral("Za\u017c\u00f3\u0142\u0107.txt"));
    writeFile(file, QByteArray("za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87\n").repeated(1000));
    const QString ours = dir.filePath(QStringLiteral("ours.zip"));
    QString reason;
    ASSERT_TRUE(writeZip(ours, file, reason)) << reason.toStdString();
    // unzip -t tests every entry's CRC quietly, and exit 0 means all of them passed.
    EXPECT_TRUE(tool(QStringLiteral("unzip"), {QStringLiteral("-tq"), ours}));
    // Python's zipfile reads the archive on its own: testzip returns None when every CRC matches,
    // compress_type 8 is deflate, and the name must decode to the same text. Any failed check
    // makes the script exit with 1.
    EXPECT_TRUE(tool(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); i = z.infolist()[0]; "
                                     "sys.exit(z.testzip() is not None or i.compress_type != 8 or "
                                     "i.filename != 'Za\u017c\u00f3\u0142\u0107.txt')"),
                      ours}));
    // An archive of zip's, with a folder, read by ours.
    QDir().mkpath(dir.filePath(QStringLiteral("tree/sub")));
    writeFile(dir.filePath(QStringLiteral("tree/sub/x.txt")), "x");
    writeFile(dir.filePath(QStringLiteral("tree/y.bin")), QByteArray(70000, 'y'));
    // zip -qr, run in dir, stores tree and its subfolder under relative paths together with folder
    // entries, and unpackZip must recreate them as folders.
    ASSERT_TRUE(tool(QStringLiteral("zip"),
                     {QStringLiteral("-qr"), QStringLiteral("theirs.zip"), QStringLiteral("tree")}, dir.path()));
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(unpackZip(dir.filePath(QStringLiteral("theirs.zip")), out, reason)) << reason.toStdString();
    EXPECT_EQ(readFile(out + QStringLiteral("/tree/sub/x.txt")), QByteArray("x"));
    EXPECT_EQ(readFile(out + QStringLiteral("/tree/y.bin")), QByteArray(70000, 'y'));
}
