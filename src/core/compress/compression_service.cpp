/*
 * Drives the cabinet compressor CCompr and the decompressor DCompr for a view, and packs and
 * unpacks zip files through writeZip and unpackZip. The constructor binds each component's start,
 * progress, finish and problem callbacks to this object's handlers, which fill the view's bar,
 * ratio and entry texts. CCompres and DCompres set file names, show the view, run the operation
 * and close the view again. The start handlers set barMaximum_, which the progress handlers use to
 * turn positions into percentages.
 */
#include "core/compress/compression_service.h"

#include "core/compress/zip_archive.h"
#include "core/ftp/gauge_model.h"
#include "core/probes/probes.h"
#include "core/text/dialogs.h"
#include "core/text/text_helpers.h"

#include <cmath>

namespace korekta::compress {
namespace {

// Entry text made of the index, name, file size and cabinet size, for example "2: setup.exe 4096
// 81920".
QString progressLine(std::int32_t index, const QString& name, std::int64_t size, std::int64_t total) {
    return QStringLiteral("%1: %2 %3 %4").arg(index).arg(name).arg(size).arg(total);
}

} // namespace

// Rounds half to even under the default rounding mode, so 1 of 8 (12.5) gives 12 and 3 of 8 (37.5)
// gives 38. A zero or negative maximum counts as complete, and a value past the maximum is held to
// 100.
int percentOf(std::int64_t v, std::int64_t m) {
    if (m <= 0) {
        return 100;
    }
    const double p = std::nearbyint(double(v) / double(m) * 100.0); // ties to even
    return p < 0 ? 0 : (p > 100 ? 100 : int(p));
}

CompressionService::CompressionService(CompressionView& view) : view_(view) {
    CCompr.OnStart = [this](TCustomCabComponent&) { CComprStart(); };
    CCompr.OnProgress = [this](TCustomCabComponent&, const QString& name, std::int32_t index, std::int64_t size,
                               std::int64_t total) { CComprProgress(name, index, size, total); };
    CCompr.OnFinish = [this](TCustomCabComponent&) { CComprFinish(); };
    DCompr.ForceDirectories = true;
    DCompr.OverwriteFiles = false;
    DCompr.OnStart = [this](TCustomCabComponent&) { DComprStart(); };
    DCompr.OnProgress = [this](TCustomCabComponent&, const QString& name, std::int32_t index, std::int64_t size,
                               std::int64_t total) { DComprProgress(name, index, size, total); };
    DCompr.OnFinish = [this](TCustomCabComponent&) { DComprFinish(); };
    DCompr.OnError = [this](TCustomCabComponent&, std::uint16_t code) { DComprError(code); };
    DCompr.OnFileExists = [this](TCustomCabComponent&, const QString& item, bool& cancel) {
        DComprFileExists(item, cancel);
    };
    DCompr.OnFolderRequired = [this](TCustomCabComponent&, const QString& item, bool& cancel) {
        DComprFolderRequired(item, cancel);
    };
}

// The same value goes to the view and is kept as the divisor for the progress percentages.
void CompressionService::showBarMaximum(std::int64_t value) {
    barMaximum_ = ftp::low32(value);
    view_.setBarMaximum(std::int32_t(barMaximum_));
}

void CompressionService::CCompres(const QStringList& pPlks, const QString& pPlkCCmp) {
    PlkS = pPlks;
    PlkCCmp = pPlkCCmp;
    // The extension is the text from the last dot; none, or a blank one, becomes ".cab".
    const qsizetype dot = PlkCCmp.lastIndexOf(QLatin1Char('.'));
    // A dot counts only when it comes after the last slash or backslash, so "dir.v2\pack" has no
    // extension and becomes "dir.v2\pack.cab".
    const qsizetype slash = std::max(PlkCCmp.lastIndexOf(QLatin1Char('\\')), PlkCCmp.lastIndexOf(QLatin1Char('/')));
    const QString extension = dot > slash ? PlkCCmp.mid(dot) : QString();
    if (text::IsBlank(extension)) {
        PlkCCmp = (dot > slash ? PlkCCmp.left(dot) : PlkCCmp) + QStringLiteral(".cab");
    }
    // The item list is rebuilt on every call, so files from an earlier cabinet are not added
    // again.
    CCompr.Items.clear();
    CCompr.FileName = PlkCCmp;
    for (const QString& line : PlkS) {
        CCompr.AddFile(line, QString());
    }
    view_.showCompression();
    CCompr.Compress();
    view_.closeCompression();
    PlkS.clear();
}

void CompressionService::DCompres(const QString& pPlkDCmp, const QString& pDstPath, QString& PlkDcm) {
    DstPath = pDstPath;
    PlkDCmp = pPlkDCmp;
    view_.showCompression();
    DCompr.DestinationPath = DstPath;
    DCompr.setFileName(PlkDCmp);
    // The cabinet test and the item list are read only after Extract and the WaitMs(1000) pause.
    DCompr.Extract(false);
    probes::WaitMs(1000);
    if (!TCabDeCompress::IsCabFile(PlkDCmp)) {
        // Not a cabinet: the list is an earlier one's, so the name is left as it was.
        view_.closeCompression();
        return;
    }
    // A cabinet with an empty item list raises Error instead of returning a name.
    if (DCompr.Items.empty()) {
        throw Error(QStringLiteral("List index out of bounds (0)"));
    }
    // The first item's name is handed back through PlkDcm.
    PlkDcm = DCompr.Items.front().FileName;
    view_.closeCompression();
}

bool CompressionService::ZipFile(const QString& ArchiveName, const QString& Filename) {
    // Clearing zipFailure_ first means it describes only the latest zip call; UnZipFile does the
    // same.
    zipFailure_.clear();
    return writeZip(ArchiveName, Filename, zipFailure_);
}

bool CompressionService::UnZipFile(const QString& ArchiveName, const QString& Path) {
    zipFailure_.clear();
    return unpackZip(ArchiveName, Path, zipFailure_);
}

void CompressionService::CComprStart() {
    // -1 matches no file index, so the first progress call always writes the entry text.
    Flast = -1;
    view_.setEntryText(QStringLiteral("--"));
    showBarMaximum(CCompr.OriginalFileSize());
}

void CompressionService::CComprProgress(const QString& FileName, std::int32_t FileIndex, std::int64_t CurrentFileSize,
                                        std::int64_t CurrentCabSize) {
    // Lets the view handle pending events between progress calls.
    view_.processPendingEvents();
    // The bar follows the current file size, and the percentage is taken against the original size
    // set in CComprStart.
    view_.setBarPosition(ftp::low32(CurrentFileSize));
    view_.setRatioText(QString::number(percentOf(ftp::low32(CurrentFileSize), barMaximum_)) + QLatin1Char('%'));
    // The entry text changes only when a new file index arrives, not on every progress call.
    if (FileIndex != Flast) {
        Flast = FileIndex;
        view_.setEntryText(progressLine(FileIndex, FileName, CurrentFileSize, CurrentCabSize));
    }
}

void CompressionService::CComprFinish() {
    if (CCompr.LastError() != 0) {
        view_.setRatioText(QStringLiteral("Błędy"));
        return;
    }
    // Shows the saving rather than the ratio: 300 compressed bytes out of 1000 is 30%, shown as
    // 70%.
    view_.setRatioText(QStringLiteral("Wsp.: ") +
                       QString::number(100 - percentOf(CCompr.CompressedFileSize(), CCompr.SourceFileSize())) +
                       QLatin1Char('%'));
}

void CompressionService::DComprStart() {
    view_.setEntryText(QString());
    view_.setRatioText(QString());
    // The bar's maximum here is the decompressor's source size.
    showBarMaximum(DCompr.SourceFileSize());
}

void CompressionService::DComprProgress(const QString& FileName, std::int32_t FileIndex, std::int64_t CurrentFileSize,
                                        std::int64_t CurrentCabSize) {
    // Unlike compression, the bar follows the cabinet-side count, and the entry text is rewritten
    // on every call.
    view_.setBarPosition(ftp::low32(CurrentCabSize));
    view_.setRatioText(QString::number(percentOf(ftp::low32(CurrentCabSize), barMaximum_)) + QLatin1Char('%'));
    view_.setEntryText(progressLine(FileIndex, FileName, CurrentFileSize, CurrentCabSize));
}

void CompressionService::DComprFinish() {
    if (DCompr.LastError() != 0) {
        view_.setRatioText(QStringLiteral("Errors occured"));
        return;
    }
    // After a run without errors, the text gives the number of extracted files and the source
    // size.
    view_.setRatioText(
        QStringLiteral("%1 plików (%2 bajtów").arg(DCompr.ExtractFileCount()).arg(DCompr.SourceFileSize()));
}

void CompressionService::DComprError(std::uint16_t ErrorCode) {
    // Code 0 shows no message.
    if (ErrorCode != 0) {
        text::ShowPlainMessage(QStringLiteral("Błąd: ") + QString::number(ErrorCode));
    }
}

void CompressionService::DComprFileExists(const QString& ItemName, bool& Cancel) {
    (void)Cancel; // keeps the decompressor's value
    // Only a message is shown; whether extraction goes on is left to the decompressor.
    text::ShowPlainMessage(ItemName + QStringLiteral(" już istnieje"));
}

void CompressionService::DComprFolderRequired(const QString& ItemName, bool& Cancel) {
    (void)Cancel; // keeps the decompressor's value
    // Only a message is shown; the folder is not created here.
    text::ShowPlainMessage(QStringLiteral("Katalog ") + ItemName + QStringLiteral(" musi być utworzony "));
}

} // namespace korekta::compress
