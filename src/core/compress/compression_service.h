#pragma once

// The compression service: pack files into a cabinet and unpack one, showing
// the cabinet components' progress on a small view, and the two single-file
// ZIP operations. The window "  KOMPRESJA DANYCH*" is its view; the order of
// steps, the texts and the messages are the service's.

#include "core/compress/cab_components.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace korekta::compress {

// What the service shows while it works.
class CompressionView {
public:
    virtual ~CompressionView() = default;
    virtual void showCompression() = 0;
    virtual void closeCompression() = 0;
    // `L_FNaz`: which entry is being handled.
    virtual void setEntryText(const QString& text) = 0;
    // `L_CCmp`: percentage, ratio or summary.
    virtual void setRatioText(const QString& text) = 0;
    // `PBarC`: bytes handled so far.
    virtual void setBarMaximum(std::int32_t value) = 0;
    virtual void setBarPosition(std::int32_t value) = 0;
    // Lets the pending user-interface events run.
    virtual void processPendingEvents() = 0;
};

// A view that shows nothing, for callers that report in their own way.
class SilentCompressionView final : public CompressionView {
public:
    void showCompression() override {}
    void closeCompression() override {}
    void setEntryText(const QString&) override {}
    void setRatioText(const QString&) override {}
    void setBarMaximum(std::int32_t) override {}
    void setBarPosition(std::int32_t) override {}
    void processPendingEvents() override {}
};

// v against m in whole percent: rounded half to even, held to 0..100; a
// maximum of 0 (or below) is 100 %.
int percentOf(std::int64_t v, std::int64_t m);

class CompressionService {
public:
    // `view` must outlive the service.
    explicit CompressionService(CompressionView& view);
    CompressionService(const CompressionService&) = delete;
    CompressionService& operator=(const CompressionService&) = delete;

    // Packs the files of `pPlks` (in order, under their bare names) into the
    // cabinet `pPlkCCmp` (".cab" when it has no extension); the outcome is shown
    // and kept in CCompr's LastError.
    void CCompres(const QStringList& pPlks, const QString& pPlkCCmp);
    // Unpacks the cabinet `pPlkDCmp` into `pDstPath`; `PlkDcm` receives the
    // stored name of its first entry. A multi-part cabinet raises ECabError, and
    // a cabinet without entries the list's index error; the view stays shown then.
    void DCompres(const QString& pPlkDCmp, const QString& pDstPath, QString& PlkDcm);
    // Single-file ZIP; false on any failure.
    bool ZipFile(const QString& ArchiveName, const QString& Filename);
    bool UnZipFile(const QString& ArchiveName, const QString& Path);

    // Handlers of the two components.
    void CComprStart();
    void CComprProgress(const QString& FileName, std::int32_t FileIndex, std::int64_t CurrentFileSize,
                        std::int64_t CurrentCabSize);
    void CComprFinish();
    void DComprStart();
    void DComprProgress(const QString& FileName, std::int32_t FileIndex, std::int64_t CurrentFileSize,
                        std::int64_t CurrentCabSize);
    void DComprFinish();
    void DComprError(std::uint16_t ErrorCode);
    void DComprFileExists(const QString& ItemName, bool& Cancel);
    void DComprFolderRequired(const QString& ItemName, bool& Cancel);

    TCabCompress CCompr;
    TCabDeCompress DCompr;

    // Working fields.
    QStringList PlkS;
    QString PlkCCmp;
    QString DstPath;
    QString PlkDCmp;
    std::int32_t Flast = -1;

    // The reason of the last ZIP failure, for callers that show it.
    const QString& lastZipFailure() const { return zipFailure_; }

private:
    void showBarMaximum(std::int64_t value);

    CompressionView& view_;
    std::int64_t barMaximum_ = 0;
    QString zipFailure_;
};

} // namespace korekta::compress
