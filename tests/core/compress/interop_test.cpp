// Our cabinets against the tools the field uses: cabextract tests and
// extracts them, gcab extracts them, and cabinets gcab writes come back
// through ours byte for byte.

#include "core/compress/cab_components.h"
#include "core/text/short_text.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::compress;
using test::readFile;
using test::writeFile;

namespace {

// Checks the cabinets in both directions against the external cabextract and gcab tools, and skips
// when a tool is not on the path. run starts a tool and waits for it, and it counts only a normal
// exit with code 0 as success. contents and sortedValues reduce an extracted folder to its sorted
// file contents, so results compare without depending on how each tool decodes 8-bit names.
// executableLike builds data of a given size by repeating a seed. The first test packs with
// TCabCompress and has both tools test or extract the result; the second has gcab write cabinets
// that TCabDeCompress reads back.
bool run(const QString& program, const QStringList& args, const QString& folder = {}, QString* output = nullptr) {
    QProcess p;
    if (!folder.isEmpty()) {
        p.setWorkingDirectory(folder);
    }
    p.start(program, args);
    // waitForFinished allows 300000 ms, five minutes, which the 100 MiB case needs; a timeout, a
    // crash or a non-zero exit all give false.
    const bool ok = p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output != nullptr) {
        *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }
    return ok;
}

// Every file below `folder` with its content, by its path as the system
// keeps it (the tools write 8-bit names that are not UTF-8).
std::map<std::string, QByteArray> contents(const QString& folder) {
    std::map<std::string, QByteArray> all;
    // std::filesystem walks and opens names that are not valid UTF-8 by their raw bytes, and the
    // keys are the native path strings.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder.toStdString())) {
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            all[e.path().string()] = QByteArray::fromStdString(data);
        }
    }
    return all;
}

std::vector<QByteArray> sortedValues(const std::map<std::string, QByteArray>& m) {
    std::vector<QByteArray> values;
    // Names are dropped and the contents sorted, so two folders match when they hold the same
    // contents, whatever the file names decoded to.
    for (const auto& [name, data] : m) {
        values.push_back(data);
    }
    std::sort(values.begin(), values.end());
    return values;
}

QByteArray executableLike(qsizetype size) {
    // The seed is a shared library's bytes, which gives data less uniform than a repeated byte. If
    // fewer than 1024 bytes come back, 4096 'x' bytes are used instead.
    QByteArray seed = readFile(QStringLiteral("/usr/lib/x86_64-linux-gnu/libQt6Core.so.6"));
    if (seed.size() < 1024) {
        seed = QByteArray(4096, 'x');
    }
    QByteArray data;
    data.reserve(size);
    while (data.size() < size) {
        // Each pass appends at most what is still missing, so the result is exactly size bytes;
        // with the 4096-byte fallback seed, 300000 bytes take 73 full copies and a final 992
        // bytes.
        data += seed.left(size - data.size());
    }
    return data;
}

} // namespace

TEST(CabinetInterop, OurCabinetsThroughCabextractAndGcab) {
    if (QStandardPaths::findExecutable(QStringLiteral("cabextract")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gcab")).isEmpty()) {
        GTEST_SKIP() << "cabextract and gcab are not installed";
    }
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src);
    // The name is built from 8-bit bytes through fromAnsi, which gives a non-ASCII entry name
    // whose handling the tools must agree on.
    const QString polish = text::fromAnsi(QByteArray("Za\xbf\xf3\xb3\xe6 g\xea\x9c l\xb9 ja\x9f\xf1.txt"));
    writeFile(src + QStringLiteral("/one.exe"), executableLike(300000));
    writeFile(src + QStringLiteral("/empty.txt"), QByteArray());
    writeFile(src + QLatin1Char('/') + polish, "zażółć gęślą jaźń");
    // 100 MiB spans very many 32 KiB MSZIP blocks, so long cabinets are covered as well as small
    // ones.
    writeFile(src + QStringLiteral("/big.bin"), executableLike(100 * 1024 * 1024));
    struct Case {
        const char* name;
        QStringList files;
        TCabCompressionType type;
    };
    const Case cases[] = {
        {"one entry, MSZIP", {QStringLiteral("one.exe")}, TCabCompressionType::cctMSZIP},
        {"several entries, MSZIP",
         {QStringLiteral("one.exe"), QStringLiteral("empty.txt"), polish},
         TCabCompressionType::cctMSZIP},
        {"several entries, stored",
         {QStringLiteral("one.exe"), QStringLiteral("empty.txt"), polish},
         TCabCompressionType::cctNone},
        {"100 MiB, MSZIP", {QStringLiteral("big.bin")}, TCabCompressionType::cctMSZIP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cabinet = dir.filePath(QStringLiteral("ours.cab"));
        TCabCompress packer;
        packer.FileName = cabinet;
        packer.CompressionType = c.type;
        std::vector<QByteArray> expected;
        for (const QString& f : c.files) {
            packer.AddFile(src + QLatin1Char('/') + f);
            expected.push_back(readFile(src + QLatin1Char('/') + f));
        }
        // The expected contents are sorted the same way as sortedValues, since the names and the
        // extraction order are not compared.
        std::sort(expected.begin(), expected.end());
        ASSERT_TRUE(packer.Compress());
        QString said;
        // cabextract -t checks every entry's data without writing it; its messages are printed if
        // it fails.
        EXPECT_TRUE(run(QStringLiteral("cabextract"), {QStringLiteral("-t"), cabinet}, {}, &said))
            << said.toStdString();
        for (const QString& tool : {QStringLiteral("cabextract"), QStringLiteral("gcab")}) {
            // The tools write 8-bit names that are not UTF-8; the folder goes with std::filesystem.
            const QString out = dir.filePath(QStringLiteral("out-") + tool);
            // The folder is emptied before each tool so files from an earlier case or tool cannot
            // satisfy the comparison.
            std::filesystem::remove_all(out.toStdString());
            QDir().mkpath(out);
            const QStringList args = tool == QLatin1String("gcab")
                                         ? QStringList{QStringLiteral("-x"), QStringLiteral("-C"), out, cabinet}
                                         : QStringList{QStringLiteral("-q"), QStringLiteral("-d"), out, cabinet};
            ASSERT_TRUE(run(tool, args, {}, &said)) << tool.toStdString() << ": " << said.toStdString();
            EXPECT_EQ(sortedValues(contents(out)), expected) << tool.toStdString();
        }
        // Every case reuses the same cabinet name, so the cabinet is removed once it has been
        // checked.
        QFile::remove(cabinet);
    }
}

TEST(CabinetInterop, GcabCabinetsReadByOurs) {
    if (QStandardPaths::findExecutable(QStringLiteral("gcab")).isEmpty()) {
        GTEST_SKIP() << "gcab is not installed";
    }
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("a.exe")), executableLike(200000));
    writeFile(dir.filePath(QStringLiteral("b.txt")), QByteArray("plain text\n").repeated(5000));
    writeFile(dir.filePath(QStringLiteral("c.txt")), QByteArray());
    // Both a stored cabinet and one compressed with gcab's -z are read back.
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "gcab -c -z" : "gcab -c");
        const QString cabinet = dir.filePath(QStringLiteral("theirs.cab"));
        QFile::remove(cabinet);
        QStringList args{compressed ? QStringLiteral("-cz") : QStringLiteral("-c"), cabinet, QStringLiteral("a.exe"),
                         QStringLiteral("b.txt"), QStringLiteral("c.txt")};
        // gcab runs in dir, so the entries are stored under the bare names a.exe, b.txt and c.txt
        // that the loop below reads.
        ASSERT_TRUE(run(QStringLiteral("gcab"), args, dir.path()));
        TCabDeCompress reader;
        reader.setFileName(cabinet);
        ASSERT_EQ(reader.FileCount(), 3);
        const QString out = dir.filePath(QStringLiteral("ours"));
        // The output folder is cleared so the previous pass's files cannot satisfy the comparison.
        QDir(out).removeRecursively();
        reader.DestinationPath = out;
        ASSERT_TRUE(reader.Extract(false)) << reader.LastError();
        for (const char* name : {"a.exe", "b.txt", "c.txt"}) {
            EXPECT_EQ(readFile(out + QLatin1Char('/') + QLatin1String(name)),
                      readFile(dir.filePath(QLatin1String(name))))
                << name;
        }
    }
}
