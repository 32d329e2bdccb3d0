#pragma once

// The FTP transfer service: store the account, upload one file, download one
// file, list a folder, make sure a folder exists. Each operation opens its own
// session and closes it before returning. What the operator sees - a window,
// a progress line - is a TransferView; the order of steps, pauses and
// messages is the service's.

#include "core/ftp/ftp_client.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace korekta::ftp {

// What a transfer shows while it runs.
class TransferView {
public:
    virtual ~TransferView() = default;
    // Shows the progress; it stays shown when it already is.
    virtual void showTransfer() = 0;
    virtual void closeTransfer() = 0;
    // The local path and the FTP path of the current transfer.
    virtual void showPaths(const QString& local, const QString& remote) = 0;
    // The gauge's maximum and position (a gauge keeps GaugeModel's rules).
    virtual void setGaugeMaximum(std::int32_t value) = 0;
    virtual void setGaugePosition(std::int32_t value) = 0;
    // Lets the pending user-interface events run, in the middle of a transfer.
    virtual void processPendingEvents() = 0;
};

class TransferService {
public:
    // The two keys of the stored account texts; `view` must outlive the service.
    TransferService(QString hostUserKey, QString passwordKey, TransferView& view);
    TransferService(const TransferService&) = delete;
    TransferService& operator=(const TransferService&) = delete;

    // Stores the clear account: ScrambleText of the stored texts (DxE false)
    // or DecodeTriplets of them (DxE true). Nothing is sent.
    void Init_Ftp(const QString& pHst, const QString& pUsr, const QString& pPas, bool DxE);
    // Uploads a local file ("kod" is ignored); the file's folder is made sure of first.
    void PlikToFtp(const QString& PlkLoc, const QString& PlkFtp, bool kod);
    // Downloads a file that the server reports with a size above 0.
    void PlikFromFtp(const QString& PlkFtp, const QString& PlkLoc, bool kod);
    // Appends the names in an FTP folder to `LList`; the progress is not shown.
    void ListFromFtp(const QString& DirFtp, QStringList& LList);
    // Makes sure the folder of an FTP file path exists (on the open session).
    void Utwrz_Folder(const QString& pFtpPlk);
    void Utwrz_FolderD(const QString& pFtpDir);

    void FTP1Work(TWorkMode AWorkMode, std::int64_t AWorkCount);
    void FTP1WorkBegin(TWorkMode AWorkMode, std::int64_t AWorkCountMax);

    // True while one of the operations runs.
    bool transferRunning() const { return busy_; }

    // The size the server gave for the last download (its second SIZE
    // answer), -1 before any or when it gave none.
    std::int64_t LastRemoteSize = -1;

    // The clear account ("host", "user", "password").
    QString Hst;
    QString Usr;
    QString Pas;

    FtpClient FTP1;

    // The pause after each transfer, in milliseconds.
    static constexpr std::int32_t kPauseMs = 2000;

private:
    // The session frame of an upload or a download around its own steps;
    // the caller holds the one-operation-at-a-time guard.
    template <class Steps> void runSession(Steps&& steps);
    void giveAccount();

    TransferView& view_;
    QString hostUserKey_;
    QString passwordKey_;
    bool busy_ = false;
};

struct StoredAccount;

// Gives a service its account; callers run it right before every transfer.
using AccountGiver = std::function<void(TransferService&)>;

// Init_Ftp with the stored texts (DxE false): the built-in account.
AccountGiver giveStoredAccount(const StoredAccount& account);
// A clear host, user name and password, as given on a command line.
AccountGiver giveClearAccount(const QString& host, const QString& user, const QString& password);

} // namespace korekta::ftp
