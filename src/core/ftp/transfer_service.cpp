#include "core/ftp/transfer_service.h"

#include "core/ftp/account.h"
#include "core/ftp/ftp_errors.h"
#include "core/ftp/gauge_model.h"
#include "core/probes/probes.h"
#include "core/text/dialogs.h"
#include "core/text/errors.h"
#include "core/text/text_helpers.h"
#include "platform/files.h"

namespace korekta::ftp {
namespace {

// Refuses an operation started while another one runs (a click or a timer
// tick handled inside the progress events), leaving the running one alone.
class TransferGuard {
public:
    explicit TransferGuard(bool& busy) : busy_(busy) {
        if (busy_) {
            throw Error(QStringLiteral("Trwa inny transfer FTP !"));
        }
        busy_ = true;
    }
    ~TransferGuard() { busy_ = false; }
    TransferGuard(const TransferGuard&) = delete;
    TransferGuard& operator=(const TransferGuard&) = delete;

private:
    bool& busy_;
};

} // namespace

TransferService::TransferService(QString hostUserKey, QString passwordKey, TransferView& view)
    : view_(view), hostUserKey_(std::move(hostUserKey)), passwordKey_(std::move(passwordKey)) {
    FTP1.Passive = true;
    FTP1.TransferType = TransferType::ftBinary;
    FTP1.OnWork = [this](TWorkMode mode, std::int64_t count) { FTP1Work(mode, count); };
    FTP1.OnWorkBegin = [this](TWorkMode mode, std::int64_t total) { FTP1WorkBegin(mode, total); };
}

void TransferService::Init_Ftp(const QString& pHst, const QString& pUsr, const QString& pPas, bool DxE) {
    if (DxE) {
        Hst = DecodeTriplets(pHst);
        Usr = DecodeTriplets(pUsr);
        Pas = DecodeTriplets(pPas);
    } else {
        Hst = ScrambleText(pHst, hostUserKey_, true);
        Usr = ScrambleText(pUsr, hostUserKey_, true);
        Pas = ScrambleText(pPas, passwordKey_, true);
    }
}

void TransferService::giveAccount() {
    FTP1.Username = Usr;
    FTP1.Password = Pas;
    FTP1.Host = Hst;
}

template <class Steps> void TransferService::runSession(Steps&& steps) {
    view_.showTransfer();
    giveAccount();
    try {
        FTP1.Connect();
    } catch (...) {
        view_.closeTransfer(); // a failed connect leaves no connection of its own open
        throw;
    }
    try {
        steps();
        probes::WaitMs(kPauseMs); // the final labels and gauge stay on screen
    } catch (...) {
        FTP1.Disconnect();
        view_.closeTransfer();
        throw;
    }
    FTP1.Disconnect();
    view_.closeTransfer();
}

void TransferService::PlikToFtp(const QString& PlkLoc, const QString& PlkFtp, bool kod) {
    (void)kod;
    TransferGuard guard(busy_);
    runSession([&] {
        Utwrz_Folder(PlkFtp);
        view_.showPaths(PlkLoc, PlkFtp);
        const std::int32_t size = probes::GetFileSizeByOpen(PlkLoc);
        if (size >= 0) {
            view_.setGaugeMaximum(size);
        }
        if (platform::fileExists(probes::nativePath(PlkLoc))) {
            FTP1.Put(PlkLoc, PlkFtp, false, -1);
        } else {
            text::ShowPlainMessage(QStringLiteral("Brak pliku ") + PlkLoc + QStringLiteral(" na dysku !"));
        }
    });
}

void TransferService::PlikFromFtp(const QString& PlkFtp, const QString& PlkLoc, bool kod) {
    (void)kod;
    TransferGuard guard(busy_);
    LastRemoteSize = -1; // only once the session is ours: a refused one leaves the running one's
    runSession([&] {
        view_.showPaths(PlkLoc, PlkFtp);
        const std::int32_t first = low32(FTP1.Size(PlkFtp));
        if (first >= 0) {
            view_.setGaugeMaximum(first);
        }
        LastRemoteSize = FTP1.Size(PlkFtp);
        if (LastRemoteSize > 0) { // the second answer decides
            // Complete or absent: the download must bring exactly that many bytes.
            FTP1.Get(PlkFtp, PlkLoc, false, false, LastRemoteSize);
        } else {
            text::ShowPlainMessage(QStringLiteral("Brak pliku ") + PlkFtp + QStringLiteral(" na FTP !"));
        }
    });
}

void TransferService::ListFromFtp(const QString& DirFtp, QStringList& LList) {
    TransferGuard guard(busy_);
    giveAccount();
    FTP1.Connect();
    try {
        FTP1.ChangeDir(DirFtp);
        FTP1.List();
        for (const FtpListItem& item : FTP1.DirectoryListing()) {
            LList << item.FileName;
        }
    } catch (...) {
        FTP1.Disconnect();
        throw;
    }
    FTP1.Disconnect();
}

void TransferService::Utwrz_Folder(const QString& pFtpPlk) {
    // Written as a Windows path, the folder part is everything up to the last
    // "\" or ":"; then back to the FTP form.
    QString path = text::ReplaceAllText(pFtpPlk, QStringLiteral("//"), QStringLiteral("c:\\"));
    path = text::ReplaceAllText(path, QStringLiteral("/"), QStringLiteral("\\"));
    QString folder = text::FolderPart(path);
    folder = text::ReplaceAllText(folder, QStringLiteral("c:\\"), QStringLiteral("//"));
    folder = text::ReplaceAllText(folder, QStringLiteral("\\"), QStringLiteral("/"));
    Utwrz_FolderD(folder);
}

void TransferService::Utwrz_FolderD(const QString& pFtpDir) {
    try {
        FTP1.ChangeDir(pFtpDir);
    } catch (const FtpReplyError&) {
        // Refused: the folder is missing. A session that failed otherwise is
        // closed already, and its error is the caller's.
        if (!FTP1.Connected()) {
            throw;
        }
        FTP1.MakeDir(pFtpDir);
    }
}

void TransferService::FTP1Work(TWorkMode, std::int64_t AWorkCount) {
    view_.processPendingEvents();
    view_.setGaugePosition(low32(AWorkCount));
}

void TransferService::FTP1WorkBegin(TWorkMode, std::int64_t) {}

AccountGiver giveStoredAccount(const StoredAccount& account) {
    return
        [account](TransferService& service) { service.Init_Ftp(account.host, account.user, account.password, false); };
}

AccountGiver giveClearAccount(const QString& host, const QString& user, const QString& password) {
    return [host, user, password](TransferService& service) {
        service.Hst = host;
        service.Usr = user;
        service.Pas = password;
    };
}

} // namespace korekta::ftp
