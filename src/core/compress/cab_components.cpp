/*
 * Writes and reads cabinets on top of CabinetWriter, readCabinet and CabinetExtractor.
 * TCabCompress collects source files with AddFile, then Compress streams each one into a
 * CabinetWriter; the writer's progress callback adds to the size counters and raises OnProgress.
 * TCabDeCompress fills Items through run in List mode. Its Extract calls check every stored name
 * of the cabinet, then open a CabinetExtractor and pass each wanted entry to extractEntry.
 * extractEntry checks the folders on the way, asks the folder and overwrite events, and writes
 * through a side file that is renamed onto the target. OnStart, OnError and OnFinish are raised
 * through start, recordError and finish, and lastError_ keeps the last code recorded.
 */
#include "core/compress/cab_components.h"

#include "core/compress/archive_names.h"
#include "core/compress/cabinet_format.h"
#include "core/compress/cabinet_reader.h"
#include "core/compress/cabinet_writer.h"
#include "core/probes/probes.h"
#include "core/text/short_text.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace korekta::compress {
namespace {

// The index of the last "\" or "/", or -1 when there is none, so that callers adding 1 get 0 and
// take the whole name.
qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
}

// An empty folder stays empty, so the targets built from it are relative paths rather than paths
// at the root.
QString withBackslash(const QString& folder) {
    return folder.isEmpty() || folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))
               ? folder
               : folder + QLatin1Char('\\');
}

} // namespace

// Example: "data\\sub/a.txt" has its last separator at 8, so the result is "a.txt". A name without
// a separator is returned whole.
QString TCabinetItem::ShortFileName() const {
    return FileName.mid(lastSeparator(FileName) + 1);
}

// The comparison is exact and case-sensitive. With duplicate names, only the first item is ever
// found.
TCabinetItem* TCustomCabComponent::ItemByName(const QString& name) {
    for (TCabinetItem& item : Items) {
        if (item.FileName == name) {
            return &item;
        }
    }
    return nullptr;
}

// Index 0 of each table is never returned, because only codes above 0 are looked up. Zero,
// negative and out-of-range codes all give "unknown error".
QString TCustomCabComponent::errorText(bool compressor, int code) {
    static const char* const writer[] = {
        "",
        "a source file cannot be opened",
        "a source file cannot be read",
        "out of memory",
        "temporary file failure",
        "unknown compression type",
        "the cabinet file cannot be created",
        "aborted",
        "compression failure",
    };
    static const char* const reader[] = {
        "",
        "cabinet file not found",
        "file is not a cabinet",
        "unknown cabinet version",
        "corrupt cabinet",
        "out of memory",
        "unknown compression type",
        "decompression failure",
        "target file cannot be created or written",
        "reserve size mismatch",
        "wrong cabinet",
        "aborted",
    };
    if (compressor && code > 0 && code < int(std::size(writer))) {
        return QLatin1String(writer[code]);
    }
    if (!compressor && code > 0 && code < int(std::size(reader))) {
        return QLatin1String(reader[code]);
    }
    return QStringLiteral("unknown error");
}

// The code is narrowed to 16 bits. OnError is raised on every call, so LastError reports the last
// of several codes recorded in one run.
void TCustomCabComponent::recordError(int code) {
    lastError_ = std::uint16_t(code);
    if (OnError) {
        OnError(*this, lastError_);
    }
}

void TCustomCabComponent::start() {
    if (OnStart) {
        OnStart(*this);
    }
}

void TCustomCabComponent::finish() {
    if (OnFinish) {
        OnFinish(*this);
    }
}

// --- compressor --------------------------------------------------------------------

void TCabCompress::AddFile(const QString& SourceName, const QString& DestPath) {
    TCabinetItem item;
    item.FileName = SourceName;
    item.DestinationPath = DestPath;
    // Size and date are taken only when the source is a file at this moment. Otherwise they stay 0
    // and an invalid date.
    const QFileInfo info(QString::fromStdString(probes::nativePath(SourceName)));
    if (info.isFile()) {
        item.FileSize = info.size();
        item.FileDate = info.lastModified().toLocalTime();
    }
    Items.push_back(item);
}

// Rewrites each item's FileSize: -1 for a source that is gone, and that item counts as 0 in the
// total. Example: sources of 100 and 250 bytes, the second deleted, give 100.
std::int64_t TCabCompress::OriginalFileSize() {
    std::int64_t total = 0;
    for (TCabinetItem& item : Items) {
        const QFileInfo info(QString::fromStdString(probes::nativePath(item.FileName)));
        item.FileSize = info.isFile() ? info.size() : -1;
        total += std::max<std::int64_t>(item.FileSize, 0);
    }
    return total;
}

bool TCabCompress::Compress() {
    // Every run starts from zero counters and no error, so the getters describe only the last
    // Compress.
    lastError_ = 0;
    sourceFileSize_ = 0;
    compressedFileSize_ = 0;
    currentIndex_ = 0;
    // LZX is refused, but OnStart, OnError and OnFinish are still raised in that order, as in a
    // normal run.
    if (CompressionType == TCabCompressionType::cctLZX) {
        start();
        recordError(cabwrite::kUnknownCompression); // never written by this program
        finish();
        return false;
    }
    const CabinetMethod method =
        CompressionType == TCabCompressionType::cctNone ? CabinetMethod::Stored : CabinetMethod::MsZip;
    // The callback gets the uncompressed and compressed byte counts of each piece the writer
    // emits. currentIndex_ names the file in progress, and the guard gives an empty name once the
    // index is past Items.
    CabinetWriter writer(
        probes::nativePath(FileName), method, DeflateLevel, [this](std::int64_t uncompressed, std::int64_t compressed) {
            compressedFileSize_ += compressed;
            sourceFileSize_ += uncompressed;
            if (OnProgress) {
                const QString name = currentIndex_ < FileCount() ? Items[currentIndex_].FileName : QString();
                OnProgress(*this, name, currentIndex_, sourceFileSize_, compressedFileSize_);
            }
        });
    start();
    bool ok = true;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        // Lets queued events run between files, but only when an application object exists.
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::processEvents();
        }
        currentIndex_ = std::int32_t(i);
        const TCabinetItem& item = Items[i];
        // The stored name is DestinationPath joined to the short name with no separator added.
        // Example: "data\\" with "C:\\x\\a.txt" gives "data\\a.txt".
        const QByteArray stored = text::toAnsi(item.DestinationPath + item.ShortFileName());
        // A refused file marks the run as failed but does not stop the later files.
        if (const int error = writer.addFile(probes::nativePath(item.FileName), stored); error != 0) {
            recordError(error);
            ok = false;
        }
    }
    // The writer is finished even after file errors, and OnFinish follows in every case.
    if (const int error = writer.finish(); error != 0) {
        recordError(error);
        ok = false;
    }
    finish();
    return ok;
}

// --- decompressor ------------------------------------------------------------------

void TCabDeCompress::setFileName(const QString& path) {
    FileName = path;
    Refresh();
}

void TCabDeCompress::Refresh() {
    // A file that is not a cabinet leaves Items as they were. A multi-part cabinet passes
    // IsCabFile, and run then throws ECabError.
    if (IsCabFile(FileName)) {
        run(Mode::List);
    }
}

// Reads and checks the whole header and file table on every call. A multi-part cabinet counts as a
// cabinet here even though its listing carries error 0 and no entries.
bool TCabDeCompress::IsCabFile(const QString& path) {
    const CabinetListing l = readCabinet(probes::nativePath(path));
    return l.error == 0 || l.multiPart;
}

bool TCabDeCompress::IsMultiPart(const QString& path) {
    return readCabinet(probes::nativePath(path)).multiPart;
}

std::int32_t TCabDeCompress::FileCountFromFile(const QString& path) {
    const CabinetListing l = readCabinet(probes::nativePath(path));
    // The count comes from the header, not from the entries actually parsed.
    return l.error == 0 || l.multiPart ? l.declaredFiles : 0;
}

void TCabDeCompress::GetFileList(QStringList& list) const {
    list.clear();
    for (const TCabinetItem& item : Items) {
        list << item.FileName;
    }
}

void TCabDeCompress::SelectAll(bool flag) {
    for (TCabinetItem& item : Items) {
        item.Selected = flag;
    }
}

std::int32_t TCabDeCompress::SelCount() const {
    return std::int32_t(std::count_if(Items.begin(), Items.end(), [](const TCabinetItem& i) { return i.Selected; }));
}

std::int64_t TCabDeCompress::OriginalFileSize() const {
    std::int64_t total = 0;
    for (const TCabinetItem& item : Items) {
        total += item.FileSize;
    }
    return total;
}

bool TCabDeCompress::Extract(bool Selected) {
    return run(Selected ? Mode::Selected : Mode::All);
}

bool TCabDeCompress::Extract(std::int32_t index) {
    // Negative or past-the-end indexes fail before anything is touched.
    if (index < 0 || index >= FileCount()) {
        return false;
    }
    return run(Mode::One, Items[std::size_t(index)].FileName);
}

bool TCabDeCompress::Extract(const QString& name) {
    // The name must be in Items. run then extracts every entry stored under that name, so
    // duplicate names are all written.
    return ItemByName(name) != nullptr && run(Mode::One, name);
}

bool TCabDeCompress::run(Mode mode, const QString& oneName) {
    // The counters are reset for every run, listing or extraction.
    extractFileCount_ = 0;
    sourceFileSize_ = 0;
    currentIndex_ = 0;
    runningTotal_ = 0;
    lastError_ = 0;
    if (mode == Mode::List) {
        // Only listing clears Items. Extraction keeps them, so the Selected flags set by the
        // caller survive.
        Items.clear();
    }
    const std::string cabinet = probes::nativePath(FileName);
    const CabinetListing listing = readCabinet(cabinet);
    // Thrown before any event or error record, so OnStart and OnFinish are not raised for a
    // multi-part cabinet.
    if (listing.multiPart) {
        throw ECabError(QStringLiteral("MultiPart Cab Files not supported"));
    }
    const auto storedName = [](const CabinetFileEntry& e) { return text::fromAnsi(e.name); };
    if (mode == Mode::List) {
        // A failed listing records its error but raises neither OnStart nor OnFinish.
        if (listing.error != 0) {
            recordError(listing.error);
            return false;
        }
        for (const CabinetFileEntry& e : listing.entries) {
            TCabinetItem item;
            item.FileName = storedName(e);
            item.FileSize = e.size;
            item.FileDate = fromDos(e.date, e.time);
            // The folder part with its trailing separator: "a\\b.txt" gives "a\\", and a bare name
            // gives "".
            item.DestinationPath = item.FileName.left(lastSeparator(item.FileName) + 1);
            Items.push_back(item);
        }
        return true;
    }
    // Which entries this run extracts, by their stored names.
    const auto wanted = [&](const QString& name) {
        switch (mode) {
        case Mode::One:
            return name == oneName;
        case Mode::Selected: {
            // In Selected mode the flag of the first item with that name decides, so every entry
            // sharing that name follows it.
            const TCabinetItem* item = ItemByName(name);
            return item != nullptr && item->Selected;
        }
        default:
            return true;
        }
    };
    // Counted before start(), so OnStart already sees ExtractFileCount and SourceFileSize for this
    // run.
    for (const CabinetFileEntry& e : listing.entries) {
        if (wanted(storedName(e))) {
            sourceFileSize_ += e.size;
            ++extractFileCount_;
        }
    }
    start();
    // Every stored name is checked before anything is written.
    const bool unsafe = std::any_of(listing.entries.begin(), listing.entries.end(),
                                    [](const CabinetFileEntry& e) { return !isSafeArchiveName(e.name); });
    // One unsafe name anywhere in the cabinet refuses the whole run, even when that entry is not
    // wanted. It is reported as kTarget.
    if (listing.error != 0 || unsafe) {
        recordError(listing.error != 0 ? listing.error : cabread::kTarget);
        finish();
        return false;
    }
    // The extractor opens the cabinet again through libmspack, separately from readCabinet's read.
    CabinetExtractor extractor(cabinet);
    bool ok = true;
    if (const int error = extractor.open(); error != 0) {
        recordError(error);
        ok = false;
    }
    // The loop stops at the first failed entry. An entry skipped by a cancel returns true, so the
    // run goes on after it.
    for (std::size_t i = 0; ok && i < listing.entries.size(); ++i) {
        if (wanted(storedName(listing.entries[i]))) {
            // i is the entry's position in the listing, which is the index the extractor is given.
            ok = extractEntry(i, listing.entries[i], extractor);
        }
    }
    finish();
    return ok;
}

bool TCabDeCompress::extractEntry(std::size_t index, const CabinetFileEntry& entry, CabinetExtractor& extractor) {
    const QString name = text::fromAnsi(entry.name);
    // Progress is raised before anything is written. CurrentFileSize is this entry's size and
    // CurrentCabSize is the total of entries reached so far, including this one.
    runningTotal_ += entry.size;
    if (OnProgress) {
        OnProgress(*this, name, currentIndex_, entry.size, runningTotal_);
    }
    ++currentIndex_;

    // The stored folder without its trailing separator, or empty for a bare name. Example:
    // "a\\b\\c.txt" gives "a\\b".
    QString relativeFolder = name.left(std::max<qsizetype>(lastSeparator(name), 0));
    const QString base = withBackslash(DestinationPath);
    const QString targetFolder = base + relativeFolder;
    const QString shownFolder = relativeFolder.isEmpty() ? DestinationPath : targetFolder;
    // The folders below the destination: each must be a real folder, never a link.
    QStringList parts = relativeFolder.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    bool folderMissing = false;
    // Each prefix below the base is checked in turn. Example: base "out\\" and "a\\b\\c.txt" check
    // "out\\a" and then "out\\a\\b".
    QString walk = base;
    for (const QString& part : parts) {
        walk += part;
        // Without a trailing separator, which would make the system follow a link.
        const platform::PathKind kind = platform::pathKind(probes::nativePath(walk));
        walk += QLatin1Char('\\');
        // OnError is raised twice, and LastError ends as kAborted. The whole run then stops.
        if (kind == platform::PathKind::Link || kind == platform::PathKind::File) {
            recordError(cabread::kTarget); // never through a link, never over a file
            recordError(cabread::kAborted);
            return false;
        }
        // Once one part is missing, every part below it is missing as well.
        folderMissing = folderMissing || kind == platform::PathKind::Missing;
    }
    // The base folder is checked too; an empty base means the current folder.
    if (folderMissing || platform::pathKind(probes::nativePath(base.isEmpty() ? QStringLiteral(".") : base)) ==
                             platform::PathKind::Missing) {
        // The default answer comes from ForceDirectories, and OnFolderRequired may change it. A
        // cancel skips only this entry, and its bytes stay counted in runningTotal_.
        bool cancel = !ForceDirectories;
        if (OnFolderRequired) {
            OnFolderRequired(*this, shownFolder, cancel);
        }
        if (cancel) {
            return true;
        }
        // The base and then each level are created from the top down. The results are not checked
        // here, so a failure shows up when the side file cannot be created.
        QString make = base;
        if (!base.isEmpty()) {
            platform::createFolder(probes::nativePath(base));
        }
        for (const QString& part : parts) {
            make += part + QLatin1Char('\\');
            platform::createFolder(probes::nativePath(make));
        }
    }
    const QString target = base + name;
    const std::string targetNative = probes::nativePath(target);
    // Anything already at the target, whatever its kind, raises the overwrite question.
    // OverwriteFiles sets the default answer, and a cancel skips the entry.
    if (platform::pathKind(targetNative) != platform::PathKind::Missing) {
        bool cancel = !OverwriteFiles;
        if (OnFileExists) {
            OnFileExists(*this, target, cancel);
        }
        if (cancel) {
            return true;
        }
    }
    // Written beside the target and renamed over it: an existing file or
    // link is replaced, never written through, and corrupt data leaves nothing.
    const std::string fresh = targetNative + ".korekta-new";
    // Any side file left by an earlier run is removed before it is created again.
    platform::deleteFile(fresh);
    int error = 0;
    auto out = platform::OutputFile::createNew(fresh, error);
    if (!out) {
        recordError(cabread::kTarget);
        recordError(cabread::kAborted);
        return false;
    }
    const int rc = extractor.extract(index, *out);
    const bool closed = out->close();
    // A decompression error or a failed close removes the side file. The decompression error takes
    // precedence as the recorded code.
    if (rc != 0 || !closed) {
        platform::deleteFile(fresh);
        recordError(rc != 0 ? rc : cabread::kTarget);
        return false;
    }
    // The stored date and time, read as local time; the stored attributes are not applied.
    QFile written(QString::fromStdString(fresh));
    // The time is set on the side file before the rename, so the target carries it. If the file
    // cannot be opened, the time is simply not set.
    if (written.open(QIODevice::ReadWrite)) {
        written.setFileTime(fromDos(entry.date, entry.time), QFileDevice::FileModificationTime);
        written.close();
    }
    // If the rename fails, the side file is removed and whatever was at the target is left as it
    // was.
    if (!platform::renameFile(fresh, targetNative)) {
        platform::deleteFile(fresh);
        recordError(cabread::kTarget);
        return false;
    }
    return true;
}

} // namespace korekta::compress
