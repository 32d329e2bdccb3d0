#pragma once

// TUnvFCFtp: the progress window of the FTP transfer service. It owns the
// service, shows it through the service's view, and keeps the operations
// under their names; each delegates to the service.

#include "core/ftp/transfer_service.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QLabel;

namespace korekta::ftp {

class TGauge;

class TUnvFCFtp final : public QWidget, public TransferView {
    Q_OBJECT

    // First member: the fields below refer into it.
    TransferService service_;

public:
    // The two keys of the stored account texts.
    TUnvFCFtp(QString hostUserKey, QString passwordKey, QWidget* parent = nullptr);
    ~TUnvFCFtp() override;

    TransferService& service() { return service_; }

    void Init_Ftp(const QString& pHst, const QString& pUsr, const QString& pPas, bool DxE) {
        service_.Init_Ftp(pHst, pUsr, pPas, DxE);
    }
    void PlikToFtp(const QString& PlkLoc, const QString& PlkFtp, bool kod) { service_.PlikToFtp(PlkLoc, PlkFtp, kod); }
    void PlikFromFtp(const QString& PlkFtp, const QString& PlkLoc, bool kod) {
        service_.PlikFromFtp(PlkFtp, PlkLoc, kod);
    }
    void ListFromFtp(const QString& DirFtp, QStringList& LList) { service_.ListFromFtp(DirFtp, LList); }
    void Utwrz_Folder(const QString& pFtpPlk) { service_.Utwrz_Folder(pFtpPlk); }
    void Utwrz_FolderD(const QString& pFtpDir) { service_.Utwrz_FolderD(pFtpDir); }
    void FTP1Work(TWorkMode AWorkMode, std::int64_t AWorkCount) { service_.FTP1Work(AWorkMode, AWorkCount); }
    void FTP1WorkBegin(TWorkMode AWorkMode, std::int64_t AWorkCountMax) {
        service_.FTP1WorkBegin(AWorkMode, AWorkCountMax);
    }

    // The service's fields under their names.
    std::int64_t& LastRemoteSize = service_.LastRemoteSize;
    QString& Hst = service_.Hst; // the clear account ("host", "user", "password")
    QString& Usr = service_.Usr;
    QString& Pas = service_.Pas;
    FtpClient& FTP1 = service_.FTP1;

    // Components.
    QLabel* L_FNaz = nullptr; // local file ("nazwa")
    QLabel* L_FDst = nullptr; // FTP file ("docelowy")
    TGauge* PBarF = nullptr;

    // The view.
    void showTransfer() override;
    void closeTransfer() override;
    void showPaths(const QString& local, const QString& remote) override;
    void setGaugeMaximum(std::int32_t value) override;
    void setGaugePosition(std::int32_t value) override;
    void processPendingEvents() override;
};

} // namespace korekta::ftp
