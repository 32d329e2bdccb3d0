// The cabinet components: what they write, what they read, their events,
// and hostile cabinets built byte by byte.

#include "core/compress/cab_components.h"
#include "core/compress/cabinet_format.h"
#include "core/compress/cabinet_reader.h"
#include "core/compress/cabinet_writer.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::compress;
using test::readFile;
using test::writeFile;

namespace {

// A cabinet of stored entries, built field by field, that tests then spoil.
struct CabBuilder {
    // One stored entry: the name bytes as written into the file table, and the data as it goes
    // into the folder.
    struct Entry {
        QByteArray name;
        QByteArray data;
    };
    // The entry order is both the file-table order and the order of the data in the single folder.
    std::vector<Entry> entries;
    // The default version is 1.3. HostileCabinets raises the minor version to 4 to get error 3.
    std::uint8_t versionMinor = 3;
    std::uint8_t versionMajor = 1;
    std::uint16_t flags = 0;
    // Written as the cabinet's index within a set. Any value other than 0 makes extraction throw
    // the multipart error.
    std::uint16_t setIndex = 0;
    // Written as the folder's compression type. HostileCabinets sets 7 and MSZIP on data that is
    // really stored.
    std::uint16_t compression = cab::kCompressionStored;
    std::uint16_t headerReserve = 0; // with flags & kFlagReserve

    // Lays out the header, the optional reserve fields, one folder, the file table and then the
    // data blocks. All entries share that folder. Their data is joined and cut into blocks of at
    // most cab::kMaxBlockInput bytes.
    QByteArray build() const {
        QByteArray data;
        for (const Entry& e : entries) {
            data += e.data;
        }
        QByteArray blocks;
        std::uint16_t blockCount = 0;
        // When every entry is empty, the loop never runs, leaving no blocks and a block count of
        // 0.
        for (qsizetype at = 0; at < data.size(); at += qsizetype(cab::kMaxBlockInput)) {
            const QByteArray piece = data.mid(at, qsizetype(cab::kMaxBlockInput));
            unsigned char h[cab::kDataHeaderSize];
            // Stored blocks have the same compressed and uncompressed size. The checksum over the
            // piece goes in the first four header bytes, and the two sizes at offsets 4 and 6.
            cab::put32(h, cab::blockChecksum(reinterpret_cast<const unsigned char*>(piece.constData()),
                                             std::uint16_t(piece.size()), std::uint16_t(piece.size())));
            cab::put16(h + 4, std::uint16_t(piece.size()));
            cab::put16(h + 6, std::uint16_t(piece.size()));
            blocks += QByteArray(reinterpret_cast<const char*>(h), sizeof h) + piece;
            ++blockCount;
        }
        QByteArray files;
        std::uint32_t offset = 0;
        for (const Entry& e : entries) {
            // File entry fields: size at 0 and offset in the folder data at 4. The folder index at
            // 8 stays zero from the initialiser, then come the date at 10, the time at 12 and the
            // attributes at 14.
            unsigned char f[cab::kFileFixedSize] = {};
            cab::put32(f, std::uint32_t(e.data.size()));
            cab::put32(f + 4, offset);
            // DOS date layout: years since 1980 in bits 9 to 15, the month in bits 5 to 8 and the
            // day in bits 0 to 4. That makes 46 the year 2026.
            cab::put16(f + 10, std::uint16_t((46 << 9) | (5 << 5) | 16)); // 2026-05-16
            // DOS time keeps the hour in bits 11 to 15, so 12 << 11 with zero minutes and seconds
            // is 12:00:00.
            cab::put16(f + 12, std::uint16_t(12 << 11));
            // 0x20 is the DOS archive attribute. The read-only bit, 0x01, stays clear.
            cab::put16(f + 14, 0x20);
            files += QByteArray(reinterpret_cast<const char*>(f), sizeof f) + e.name + '\0';
            // The offset is the entry's place in the folder's uncompressed data. For "alpha" and
            // "bravo" it is 0 and then 5.
            offset += std::uint32_t(e.data.size());
        }
        // The reserve fields exist only when the flag is set. They push the folder and everything
        // after it back.
        const std::size_t reserveFields = (flags & cab::kFlagReserve) ? cab::kReserveFieldsSize + headerReserve : 0;
        const std::size_t folderAt = cab::kHeaderSize + reserveFields;
        const std::size_t filesAt = folderAt + cab::kFolderSize;
        // dataAt is where the first block starts. The folder's data offset and the cabinet size
        // both rest on it.
        const std::size_t dataAt = filesAt + std::size_t(files.size());
        // head is zero-filled, so the header reserve bytes and any reserve sizes not written below
        // stay zero.
        QByteArray head(qsizetype(folderAt + cab::kFolderSize), '\0');
        auto* h = reinterpret_cast<unsigned char*>(head.data());
        std::memcpy(h, cab::kSignature, 4);
        // The declared cabinet size is exactly the number of bytes build returns.
        cab::put32(h + cab::kHeaderCabinetSize, std::uint32_t(dataAt + std::size_t(blocks.size())));
        cab::put32(h + cab::kHeaderFilesOffset, std::uint32_t(filesAt));
        h[cab::kHeaderVersionMinor] = versionMinor;
        h[cab::kHeaderVersionMajor] = versionMajor;
        cab::put16(h + cab::kHeaderFolderCount, 1);
        cab::put16(h + cab::kHeaderFileCount, std::uint16_t(entries.size()));
        cab::put16(h + cab::kHeaderFlags, flags);
        cab::put16(h + cab::kHeaderCabinetIndex, setIndex);
        if (flags & cab::kFlagReserve) {
            // Only the header reserve size is written. The remaining reserve-field bytes and the
            // reserve area itself stay zero.
            cab::put16(h + cab::kHeaderSize, headerReserve);
        }
        // The folder entry holds the offset of its first block, the block count and the
        // compression type.
        cab::put32(h + folderAt, std::uint32_t(dataAt));
        cab::put16(h + folderAt + 4, blockCount);
        cab::put16(h + folderAt + 6, compression);
        return head + files + blocks;
    }
};

struct Recorded {
    std::vector<std::string> events;
};

// Appends "start", "finish" and "error N" to r as the component reports them. The handlers capture
// r by reference, so r must outlive the component's runs.
void record(TCustomCabComponent& c, Recorded& r) {
    c.OnStart = [&r](TCustomCabComponent&) { r.events.push_back("start"); };
    c.OnFinish = [&r](TCustomCabComponent&) { r.events.push_back("finish"); };
    c.OnError = [&r](TCustomCabComponent&, std::uint16_t code) { r.events.push_back("error " + std::to_string(code)); };
}

} // namespace

TEST(Cabinets, WrittenAndReadBackWithTheirProgress) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.bin"));
    const QString b = dir.filePath(QStringLiteral("b.bin"));
    writeFile(a, QByteArray(100000, 'a'));
    writeFile(b, QByteArray(50000, 'b'));
    // Runs the same round trip once with MSZIP and once with stored data.
    for (const auto type : {TCabCompressionType::cctMSZIP, TCabCompressionType::cctNone}) {
        SCOPED_TRACE(type == TCabCompressionType::cctNone ? "stored" : "MSZIP");
        TCabCompress packer;
        packer.FileName = dir.filePath(QStringLiteral("two.cab"));
        packer.CompressionType = type;
        packer.AddFile(a);
        packer.AddFile(b);
        Recorded r;
        record(packer, r);
        // Collects the index and the size argument of each progress report.
        std::vector<std::pair<std::int32_t, std::int64_t>> progress;
        packer.OnProgress = [&](TCustomCabComponent&, const QString&, std::int32_t index, std::int64_t size,
                                std::int64_t) {
            progress.emplace_back(index, size);
            r.events.push_back("progress");
        };
        ASSERT_TRUE(packer.Compress());
        ASSERT_FALSE(progress.empty());
        // The pairs sort by index first, so this requires the index never to go back and, within
        // an index, the size never to drop.
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        // The last report has index 1 and 150000, which is the sum of both files.
        EXPECT_EQ(progress.back(), (std::pair<std::int32_t, std::int64_t>(1, 150000)));
        EXPECT_EQ(r.events.front(), "start");
        EXPECT_EQ(r.events.back(), "finish");
        EXPECT_EQ(packer.SourceFileSize(), 150000);

        TCabDeCompress reader;
        reader.setFileName(packer.FileName);
        // setFileName alone is enough to fill FileCount and Items with the cabinet's listing.
        ASSERT_EQ(reader.FileCount(), 2);
        EXPECT_EQ(reader.Items[0].FileName, QStringLiteral("a.bin"));
        EXPECT_EQ(reader.Items[1].FileSize, 50000);
        const QString out = dir.filePath(QStringLiteral("out"));
        reader.DestinationPath = out;
        ASSERT_TRUE(reader.Extract(false));
        EXPECT_EQ(readFile(out + QStringLiteral("/a.bin")), QByteArray(100000, 'a'));
        EXPECT_EQ(readFile(out + QStringLiteral("/b.bin")), QByteArray(50000, 'b'));
        QDir(out).removeRecursively();
    }
}

TEST(Cabinets, ThreeEntriesExtractedWithTheirProgress) {
    QTemporaryDir dir;
    CabBuilder cabinet;
    // The names use both separators. On extraction, both end up under a sub folder.
    cabinet.entries = {{"one.txt", "1"}, {"sub\\two.txt", "22"}, {"sub/three.txt", "333"}};
    const QString file = dir.filePath(QStringLiteral("three.cab"));
    writeFile(file, cabinet.build());
    TCabDeCompress reader;
    reader.setFileName(file);
    reader.DestinationPath = dir.filePath(QStringLiteral("dest"));
    std::vector<std::string> seen;
    // When OnStart fires, ExtractFileCount already holds the number of entries about to be
    // extracted.
    reader.OnStart = [&](TCustomCabComponent&) {
        seen.push_back("start " + std::to_string(reader.ExtractFileCount()));
    };
    reader.OnProgress = [&](TCustomCabComponent&, const QString& name, std::int32_t index, std::int64_t size,
                            std::int64_t total) {
        seen.push_back(name.toStdString() + " " + std::to_string(index) + " " + std::to_string(size) + " " +
                       std::to_string(total));
    };
    std::vector<std::string> folders;
    reader.OnFolderRequired = [&](TCustomCabComponent&, const QString& folder, bool& cancel) {
        folders.push_back(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')).toStdString());
        // Here the folder is offered with cancel already false, so it is made without the handler
        // having to answer.
        EXPECT_FALSE(cancel);
    };
    ASSERT_TRUE(reader.Extract(false));
    // Each report gives the name, the index, the entry's size and a running total of bytes: 1,
    // then 1 + 2 = 3, then 3 + 3 = 6.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"start 3", "one.txt 0 1 1", "sub\\two.txt 1 2 3", "sub/three.txt 2 3 6"}));
    ASSERT_FALSE(folders.empty());
    // The first folder asked for is the destination itself.
    EXPECT_EQ(folders[0], QDir::fromNativeSeparators(dir.filePath(QStringLiteral("dest"))).toStdString());
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("dest/sub/three.txt"))), QByteArray("333"));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("dest/sub/two.txt"))), QByteArray("22"));

    // A second extraction: every file exists; with overwriting off they stay.
    writeFile(dir.filePath(QStringLiteral("dest/one.txt")), "mine");
    // With overwriting off, each existing file is offered to OnFileExists with cancel already
    // true. The run still succeeds, with LastError 0.
    reader.OverwriteFiles = false;
    std::vector<std::string> exists;
    reader.OnFileExists = [&](TCustomCabComponent&, const QString& path, bool& cancel) {
        exists.push_back(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).toStdString());
        EXPECT_TRUE(cancel);
    };
    seen.clear();
    EXPECT_TRUE(reader.Extract(false));
    EXPECT_EQ(reader.LastError(), 0);
    EXPECT_EQ(exists.size(), 3u);
    EXPECT_EQ(exists[0], QDir::fromNativeSeparators(dir.filePath(QStringLiteral("dest/one.txt"))).toStdString());
    EXPECT_EQ(seen.size(), 4u); // the kept entries still count in the progress
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("dest/one.txt"))), QByteArray("mine"));
}

TEST(Cabinets, LocalNoonRoundTripsInEveryZone) {
    const QByteArray previous = qgetenv("TZ");
    for (const char* zone : {"UTC", "Europe/Warsaw"}) {
        SCOPED_TRACE(zone);
        qputenv("TZ", zone);
        // tzset makes the C library read TZ again after qputenv, so the local-time conversions
        // follow the zone under test.
        tzset();
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("noon.txt"));
        writeFile(source, "noon");
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QDateTime noon(QDate(2026, 7, 1), QTime(12, 0), Qt::LocalTime);
        // The source's modification time is set to local noon in the current zone.
        f.setFileTime(noon, QFileDevice::FileModificationTime);
        f.close();
        // Owner and group can only read the source, so its entry is stored with the read-only bit.
        QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        TCabCompress packer;
        packer.FileName = dir.filePath(QStringLiteral("noon.cab"));
        packer.AddFile(source);
        ASSERT_TRUE(packer.Compress());
        const CabinetListing listing = readCabinet(packer.FileName.toStdString());
        ASSERT_EQ(listing.entries.size(), 1u);
        EXPECT_EQ(listing.entries[0].time, std::uint16_t(12 << 11)); // DOS 12:00
        EXPECT_EQ(listing.entries[0].attributes & 0x01, 0x01);       // read-only stored
        TCabDeCompress reader;
        reader.setFileName(packer.FileName);
        reader.DestinationPath = dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(reader.Extract(false));
        const QFileInfo extracted(dir.filePath(QStringLiteral("out/noon.txt")));
        // In both zones, the stored DOS time of 12:00 maps back to local noon on the extracted
        // file.
        EXPECT_EQ(extracted.lastModified().toLocalTime().time(), QTime(12, 0));
        EXPECT_TRUE(extracted.isWritable()); // not applied
    }
    // Puts TZ back as it was, unsetting it when it was empty before, so later tests keep the
    // original zone.
    if (previous.isEmpty()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", previous);
    }
    tzset();
}

TEST(Cabinets, PlainFilesAndRefusedEntries) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    writeFile(plain, "not a cabinet at all, but long enough to hold a header of thirty-six bytes");
    // Text long enough to hold a header is still reported as not multipart, with no files, and not
    // a cabinet.
    EXPECT_FALSE(TCabDeCompress::IsMultiPart(plain));
    EXPECT_EQ(TCabDeCompress::FileCountFromFile(plain), 0);
    EXPECT_FALSE(TCabDeCompress::IsCabFile(plain));

    // A missing source is refused (error 1); the others still go in.
    TCabCompress packer;
    packer.FileName = dir.filePath(QStringLiteral("some.cab"));
    packer.AddFile(dir.filePath(QStringLiteral("missing.txt")));
    packer.AddFile(plain);
    Recorded r;
    record(packer, r);
    // Compress reports failure, yet the cabinet is still written and holds the one readable file.
    EXPECT_FALSE(packer.Compress());
    EXPECT_EQ(r.events, (std::vector<std::string>{"start", "error 1", "finish"}));
    EXPECT_EQ(TCabDeCompress::FileCountFromFile(packer.FileName), 1);

    // LZX is never written.
    TCabCompress lzx;
    lzx.FileName = dir.filePath(QStringLiteral("lzx.cab"));
    lzx.CompressionType = TCabCompressionType::cctLZX;
    lzx.AddFile(plain);
    Recorded l;
    record(lzx, l);
    // The LZX run fails with error 5 between start and finish, and no cabinet file is created.
    EXPECT_FALSE(lzx.Compress());
    EXPECT_EQ(l.events, (std::vector<std::string>{"start", "error 5", "finish"}));
    EXPECT_FALSE(QFile::exists(lzx.FileName));
}

TEST(Cabinets, HostileCabinets) {
    QTemporaryDir dir;
    // Returns a fresh valid builder each time: two stored entries holding "alpha" and "bravo", 10
    // bytes in one block.
    const auto valid = [] {
        CabBuilder b;
        b.entries = {{"a.txt", "alpha"}, {"b.txt", "bravo"}};
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<std::string> events; // of an extract-all run; empty: refused before any event
        bool throws = false;
    };
    std::vector<Case> cases;
    // Overwrites bytes in place starting at at, so the length and every other offset stay the
    // same.
    const auto spoil = [](QByteArray bytes, std::size_t at, QByteArray with) {
        bytes.replace(qsizetype(at), with.size(), with);
        return bytes;
    };
    cases.push_back({"not a cabinet",
                     "MZ this is a program, not a cabinet of any kind, really not",
                     {"start", "error 2", "finish"}});
    // 20 bytes, which is shorter than the header, gives the same error 2 as text that is not a
    // cabinet.
    cases.push_back({"a truncated header", valid().build().left(20), {"start", "error 2", "finish"}});
    {
        CabBuilder b = valid();
        b.versionMinor = 4;
        cases.push_back({"version 1.4", b.build(), {"start", "error 3", "finish"}});
    }
    {
        CabBuilder b = valid();
        b.setIndex = 1;
        // A non-zero set index, or a previous or next flag, throws the multipart ECabError before
        // any event is reported.
        cases.push_back({"set number 1", b.build(), {}, true});
        b.setIndex = 0;
        b.flags = cab::kFlagPrevious;
        cases.push_back({"a previous cabinet", b.build(), {}, true});
        b.flags = cab::kFlagNext;
        cases.push_back({"a next cabinet", b.build(), {}, true});
    }
    {
        // The reserve fields claim 60000 bytes of header reserve the file does not have.
        QByteArray bytes = valid().build();
        bytes[cab::kHeaderFlags] = char(bytes[cab::kHeaderFlags] | cab::kFlagReserve);
        bytes.insert(qsizetype(cab::kHeaderSize), QByteArray("\x60\xEA\x00\x00", 4));
        // Error 9 is expected for the reserve claim that the file cannot back.
        cases.push_back({"a huge reserve", bytes, {"start", "error 9", "finish"}});
    }
    {
        CabBuilder b = valid();
        // Compression type 7 is not a known type and gives error 6.
        b.compression = 7;
        cases.push_back({"an unknown compression type", b.build(), {"start", "error 6", "finish"}});
    }
    {
        const QByteArray bytes = valid().build();
        // With no reserve, the first file entry follows the header and the single folder directly.
        const std::size_t firstFile = cab::kHeaderSize + cab::kFolderSize;
        // Folder index 5 points past the only folder, 0, and gives error 4.
        cases.push_back({"a folder index out of range",
                         spoil(bytes, firstFile + 8, QByteArray("\x05\x00", 2)),
                         {"start", "error 4", "finish"}});
        // The first entry claims more bytes than the folder's 10 bytes of data.
        cases.push_back({"a declared size beyond the folder's data",
                         spoil(bytes, firstFile, QByteArray("\x00\x00\x01\x00", 4)),
                         {"start", "error 4", "finish"}});
        QByteArray many = bytes;
        many[cab::kHeaderFileCount] = char(200); // 200 entries declared, two there
        cases.push_back({"files past the end", many, {"start", "error 4", "finish"}});
        QByteArray badSum = bytes;
        // Flipping the last byte, the final "o" of "bravo" in the only block, breaks that block's
        // checksum.
        badSum[badSum.size() - 1] = char(badSum[badSum.size() - 1] ^ 0x55);
        cases.push_back({"a bad block checksum", badSum, {"start", "error 7", "finish"}});
    }
    {
        CabBuilder b = valid();
        b.compression = cab::kCompressionMsZip;
        // Stored bytes labelled MSZIP do not decode as deflate and give error 7, the same as a bad
        // checksum.
        cases.push_back({"bad deflate data", b.build(), {"start", "error 7", "finish"}});
    }
    // Each of these names is added after the two valid entries and gives error 8: an empty name,
    // rooted paths, drive letters, a share path, escapes through "..", and a control character.
    for (const char* unsafe : {"", "\\abs.txt", "/abs.txt", "C:\\x.txt", "C:x.txt", "\\\\server\\share\\x.txt",
                               "..\\up.txt", "sub/../../up.txt", "bell\x07.txt"}) {
        CabBuilder b = valid();
        b.entries.push_back({unsafe, "evil"});
        cases.push_back({"an unsafe name", b.build(), {"start", "error 8", "finish"}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("hostile.cab"));
        writeFile(file, c.bytes);
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir(out).removeRecursively();
        TCabDeCompress reader;
        reader.FileName = file;
        reader.DestinationPath = out;
        Recorded r;
        record(reader, r);
        try {
            reader.Extract(false);
            EXPECT_FALSE(c.throws);
        } catch (const ECabError& e) {
            EXPECT_TRUE(c.throws);
            EXPECT_EQ(e.message(), QStringLiteral("MultiPart Cab Files not supported"));
        }
        EXPECT_EQ(r.events, c.events);
        // Nothing written, and no partial file where an entry turned out corrupt.
        const QStringList left = QDir(out).entryList(QDir::Files | QDir::NoDotAndDotDot);
        // The empty-folder check is skipped for error 7 cases and for thrown cases, which report
        // no events.
        if (c.events.size() > 1 && c.events[1] != "error 7") {
            EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
        }
        // No temporary *.korekta-new file may be left in the cabinet's folder, and no entry may
        // escape to up.txt beside it.
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.korekta-new")}).isEmpty());
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("up.txt"))));
    }
}

TEST(Cabinets, LinksInTheDestinationAreNeverFollowed) {
    QTemporaryDir dir;
    CabBuilder b;
    b.entries = {{"sub\\a.txt", "alpha"}, {"b.txt", "bravo"}};
    const QString file = dir.filePath(QStringLiteral("links.cab"));
    writeFile(file, b.build());
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    writeFile(victim, "keep me");
    {
        // A linked folder: the entry below it is refused, nothing lands elsewhere.
        const QString out = dir.filePath(QStringLiteral("out1"));
        QDir().mkpath(out);
        // out1/sub is a link to elsewhere. The entry sub\a.txt must not be written through it, so
        // error 8 for that entry is followed by error 11, and Extract returns false.
        QFile::link(elsewhere, out + QStringLiteral("/sub"));
        TCabDeCompress reader;
        reader.FileName = file;
        reader.DestinationPath = out;
        Recorded r;
        record(reader, r);
        EXPECT_FALSE(reader.Extract(false));
        EXPECT_EQ(r.events, (std::vector<std::string>{"start", "error 8", "error 11", "finish"}));
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
    {
        // A linked file: it counts as existing and is replaced, never written through.
        const QString out = dir.filePath(QStringLiteral("out2"));
        QDir().mkpath(out);
        // b.txt in out2 is a link to victim.txt. After the existing-file handler runs, the link is
        // replaced by a regular file holding "bravo", and victim keeps its text.
        QFile::link(victim, out + QStringLiteral("/b.txt"));
        TCabDeCompress reader;
        reader.FileName = file;
        reader.DestinationPath = out;
        bool asked = false;
        reader.OnFileExists = [&](TCustomCabComponent&, const QString&, bool&) { asked = true; };
        EXPECT_TRUE(reader.Extract(false));
        EXPECT_TRUE(asked);
        EXPECT_EQ(readFile(victim), QByteArray("keep me"));
        EXPECT_FALSE(QFileInfo(out + QStringLiteral("/b.txt")).isSymLink());
        EXPECT_EQ(readFile(out + QStringLiteral("/b.txt")), QByteArray("bravo"));
    }
}

TEST(Cabinets, HandlersDecideByCancel) {
    QTemporaryDir dir;
    CabBuilder b;
    b.entries = {{"top.txt", "top"}, {"sub\\inner.txt", "inner"}};
    const QString file = dir.filePath(QStringLiteral("c.cab"));
    writeFile(file, b.build());
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    TCabDeCompress reader;
    reader.setFileName(file);
    reader.DestinationPath = out;
    // Even with ForceDirectories on, a handler that sets cancel stops sub from being made. Its
    // entry is skipped without an error, but both entries still report progress.
    reader.ForceDirectories = true;
    // A handler that refuses the folder: the entry is skipped, without error.
    std::vector<std::string> asked;
    reader.OnFolderRequired = [&](TCustomCabComponent&, const QString& folder, bool& cancel) {
        asked.push_back(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')).toStdString());
        cancel = true;
    };
    int progress = 0;
    reader.OnProgress = [&](TCustomCabComponent&, const QString&, std::int32_t, std::int64_t, std::int64_t) {
        ++progress;
    };
    EXPECT_TRUE(reader.Extract(false));
    EXPECT_EQ(reader.LastError(), 0);
    // The handler is asked exactly once, for out/sub.
    EXPECT_EQ(asked, (std::vector<std::string>{QDir::fromNativeSeparators(out).toStdString() + "/sub"}));
    EXPECT_EQ(progress, 2);
    EXPECT_EQ(readFile(out + QStringLiteral("/top.txt")), QByteArray("top"));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/sub")));
    // Without dcoForceDirectories the folder is refused unless the handler allows it.
    reader.ForceDirectories = false;
    // With ForceDirectories off, the folder arrives with cancel true, and clearing it lets the
    // folder be made.
    reader.OnFolderRequired = [](TCustomCabComponent&, const QString&, bool& cancel) {
        EXPECT_TRUE(cancel);
        cancel = false;
    };
    // top.txt is already there from the first run, so overwriting is turned on for this pass.
    reader.OverwriteFiles = true;
    EXPECT_TRUE(reader.Extract(false));
    EXPECT_EQ(readFile(out + QStringLiteral("/sub/inner.txt")), QByteArray("inner"));
    // One entry by name.
    QFile::remove(out + QStringLiteral("/top.txt"));
    // Extracting by name writes only the matching entry and sets ExtractFileCount to 1. A name
    // that is not in the cabinet makes Extract return false.
    EXPECT_TRUE(reader.Extract(QStringLiteral("top.txt")));
    EXPECT_EQ(reader.ExtractFileCount(), 1);
    EXPECT_EQ(readFile(out + QStringLiteral("/top.txt")), QByteArray("top"));
    EXPECT_FALSE(reader.Extract(QStringLiteral("none.txt")));
}
