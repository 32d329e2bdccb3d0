#pragma once

// TUnvFMZip: the window "  KOMPRESJA DANYCH*" of the compression service. It
// owns the service, shows it through the service's view, and keeps the
// operations, fields and handlers under their names; each delegates.

#include "core/compress/compression_service.h"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace korekta::compress {

class TUnvFMZip final : public QWidget, public CompressionView {
    Q_OBJECT

    // First member: the fields below refer into it.
    CompressionService service_;

public:
    explicit TUnvFMZip(QWidget* parent = nullptr);
    ~TUnvFMZip() override;

    CompressionService& service() { return service_; }

    void CCompres(const QStringList& pPlks, const QString& pPlkCCmp) { service_.CCompres(pPlks, pPlkCCmp); }
    void DCompres(const QString& pPlkDCmp, const QString& pDstPath, QString& PlkDcm) {
        service_.DCompres(pPlkDCmp, pDstPath, PlkDcm);
    }
    bool ZipFile(const QString& ArchiveName, const QString& Filename) {
        return service_.ZipFile(ArchiveName, Filename);
    }
    bool UnZipFile(const QString& ArchiveName, const QString& Path) { return service_.UnZipFile(ArchiveName, Path); }

    // The components and fields under their names.
    TCabCompress& CCompr = service_.CCompr;
    TCabDeCompress& DCompr = service_.DCompr;
    QStringList& PlkS = service_.PlkS;
    QString& PlkCCmp = service_.PlkCCmp;
    QString& DstPath = service_.DstPath;
    QString& PlkDCmp = service_.PlkDCmp;
    std::int32_t& Flast = service_.Flast;

    QLabel* L_FNaz = nullptr;
    QLabel* L_CCmp = nullptr;
    QProgressBar* PBarC = nullptr;

    // The view.
    void showCompression() override;
    void closeCompression() override;
    void setEntryText(const QString& text) override;
    void setRatioText(const QString& text) override;
    void setBarMaximum(std::int32_t value) override;
    void setBarPosition(std::int32_t value) override;
    void processPendingEvents() override;

private:
    bool emptyRun_ = false;
};

} // namespace korekta::compress
