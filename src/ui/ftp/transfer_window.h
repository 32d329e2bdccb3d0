#pragma once

// TUnvFCFtp: the FTP transfer service and its progress window. Each
// operation opens its own session and closes it before returning.

#include "core/ftp/ftp_client.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class QLabel;

namespace korekta::ftp {

class TGauge;

class TUnvFCFtp final : public QWidget {
    Q_OBJECT

public:
    // The two keys of the stored account texts.
    TUnvFCFtp(QString hostUserKey, QString passwordKey, QWidget* parent = nullptr);
    ~TUnvFCFtp() override;

    // Stores the clear account: ScrambleText of the stored texts (DxE false)
    // or DecodeTriplets of them (DxE true). Nothing is sent.
    void Init_Ftp(const QString& pHst, const QString& pUsr, const QString& pPas, bool DxE);
    // Uploads a local file ("kod" is ignored); the file's folder is made sure of first.
    void PlikToFtp(const QString& PlkLoc, const QString& PlkFtp, bool kod);
    // Downloads a file that the server reports with a size above 0.
    void PlikFromFtp(const QString& PlkFtp, const QString& PlkLoc, bool kod);
    // Appends the names in an FTP folder to `LList`; the window is not shown.
    void ListFromFtp(const QString& DirFtp, QStringList& LList);
    // Makes sure the folder of an FTP file path exists (on the open session).
    void Utwrz_Folder(const QString& pFtpPlk);
    void Utwrz_FolderD(const QString& pFtpDir);

    void FTP1Work(TWorkMode AWorkMode, std::int64_t AWorkCount);
    void FTP1WorkBegin(TWorkMode AWorkMode, std::int64_t AWorkCountMax);

    // The size the server gave for the last download (its second SIZE
    // answer), -1 before any or when it gave none.
    std::int64_t LastRemoteSize = -1;

    // The clear account ("host", "user", "password").
    QString Hst;
    QString Usr;
    QString Pas;

    // Components.
    QLabel* L_FNaz = nullptr; // local file ("nazwa")
    QLabel* L_FDst = nullptr; // FTP file ("docelowy")
    TGauge* PBarF = nullptr;
    FtpClient FTP1;

    // The pause after each transfer, in milliseconds.
    static constexpr std::int32_t kPauseMs = 2000;

private:
    template <class Steps> void runSession(Steps&& steps);
    void giveAccount();
    void centreOnScreen();

    QString hostUserKey_;
    QString passwordKey_;
    bool busy_ = false;
};

} // namespace korekta::ftp
