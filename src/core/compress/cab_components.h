#pragma once

// The cabinet components: the compressor TCabCompress and the decompressor
// TCabDeCompress, with their entry collection, their events and their error
// record. The compression service drives them.

#include "core/compress/cabinet_writer.h"
#include "core/text/errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korekta::compress {

// The only exception of the components: a multi-part cabinet.
class ECabError : public Error {
public:
    using Error::Error;
};

struct TCabinetItem {
    QString FileName; // compressor: the source path; decompressor: the stored name
    std::int64_t FileSize = 0;
    QDateTime FileDate;
    bool Selected = false;
    QString DestinationPath;

    // The file-name part of FileName.
    QString ShortFileName() const;
};

using TCabinetItems = std::vector<TCabinetItem>;

class TCustomCabComponent;

using TCabProgressEvent =
    std::function<void(TCustomCabComponent& Sender, const QString& FileName, std::int32_t FileIndex,
                       std::int64_t CurrentFileSize, std::int64_t CurrentCabSize)>;
using TNotifyEvent = std::function<void(TCustomCabComponent& Sender)>;
using TCabErrorEvent = std::function<void(TCustomCabComponent& Sender, std::uint16_t ErrorCode)>;
using TCabItemRequestEvent = std::function<void(TCustomCabComponent& Sender, const QString& ItemName, bool& Cancel)>;

class TCustomCabComponent {
public:
    virtual ~TCustomCabComponent() = default;

    TCabinetItems Items;
    QString FileName; // the archive's path (a system path)

    TCabProgressEvent OnProgress;
    TNotifyEvent OnStart;
    TNotifyEvent OnFinish;
    TCabErrorEvent OnError;

    std::uint16_t LastError() const { return lastError_; }
    std::int64_t SourceFileSize() const { return sourceFileSize_; }
    std::int32_t FileCount() const { return std::int32_t(Items.size()); }
    TCabinetItem& Item(std::int32_t i) { return Items.at(std::size_t(i)); }
    // The first entry whose FileName is exactly `name`; nullptr when none.
    TCabinetItem* ItemByName(const QString& name);

    // The text of a reader's or writer's error number.
    static QString errorText(bool compressor, int code);

protected:
    void recordError(int code);
    void start();
    void finish();

    std::uint16_t lastError_ = 0;
    std::int32_t currentIndex_ = 0;
    std::int64_t sourceFileSize_ = 0;
};

enum class TCabCompressionType { cctNone, cctMSZIP, cctLZX };
enum class TCabLZXLevel { cllLowest, cllLower, cllLow, cllMedium, cllHigh, cllHigher, cllHighest };

class TCabCompress final : public TCustomCabComponent {
public:
    TCabCompressionType CompressionType = TCabCompressionType::cctMSZIP;
    TCabLZXLevel CompressionLZXLevel = TCabLZXLevel::cllHighest;
    // zlib's level for MSZIP blocks.
    int DeflateLevel = CabinetWriter::kDefaultLevel;

    void AddFile(const QString& SourceName, const QString& DestPath = QString());
    // Writes the archive FileName from Items; false when anything was refused.
    bool Compress();
    // The sum of the sizes of the entries whose source files exist now.
    std::int64_t OriginalFileSize();
    std::int64_t CompressedFileSize() const { return compressedFileSize_; }

private:
    std::int64_t compressedFileSize_ = 0;
};

enum class TCabDeCompressOption { dcoForceDirectories, dcoOverwriteFiles };

class TCabDeCompress final : public TCustomCabComponent {
public:
    QString DestinationPath;
    bool ForceDirectories = true; // dcoForceDirectories in Options
    bool OverwriteFiles = true;   // dcoOverwriteFiles in Options
    TCabItemRequestEvent OnFolderRequired;
    TCabItemRequestEvent OnFileExists;

    // Stores the path and lists the archive when it is a cabinet.
    void setFileName(const QString& path);
    void Refresh();
    // All entries (false) or the selected ones (true).
    bool Extract(bool Selected = false);
    bool Extract(std::int32_t index);
    bool Extract(const QString& name);

    static bool IsCabFile(const QString& path);
    static bool IsMultiPart(const QString& path);
    static std::int32_t FileCountFromFile(const QString& path);
    void GetFileList(QStringList& list) const;
    void SelectAll(bool flag);
    std::int32_t SelCount() const;
    std::int64_t OriginalFileSize() const;
    std::int32_t ExtractFileCount() const { return extractFileCount_; }

private:
    enum class Mode : std::uint8_t { List, One, Selected, All };
    bool run(Mode mode, const QString& oneName = QString());
    bool extractEntry(std::size_t index, const struct CabinetFileEntry& entry, class CabinetExtractor& extractor);

    std::int32_t extractFileCount_ = 0;
    std::int64_t runningTotal_ = 0;
};

} // namespace korekta::compress
