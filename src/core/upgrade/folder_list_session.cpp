/*
 * Keeps one FTP client for listing server folders. The constructor fixes passive binary mode, open
 * unscrambles the stored host, user and password with the two keys and connects, names reads one
 * folder, and close or the destructor disconnects.
 */
#include "core/upgrade/folder_list_session.h"

#include "core/ftp/account.h"

namespace korekta::upgrade {

FolderListSession::FolderListSession(QString hostUserKey, QString passwordKey)
    : hostUserKey_(std::move(hostUserKey)), passwordKey_(std::move(passwordKey)) {
    // Set once here, these modes hold for every later open on this client.
    FTP1.Passive = true;
    FTP1.TransferType = ftp::TransferType::ftBinary;
}

FolderListSession::~FolderListSession() {
    close();
}

void FolderListSession::open(const QString& FHst, const QString& FUsr, const QString& FPss) {
    FTP1.Username = ftp::ScrambleText(FUsr, hostUserKey_, true);
    FTP1.Password = ftp::ScrambleText(FPss, passwordKey_, true);
    FTP1.Host = ftp::ScrambleText(FHst, hostUserKey_, true);
    FTP1.Connect();
}

QStringList FolderListSession::names(const QString& folder) {
    QStringList result;
    try {
        if (!folder.isEmpty()) {
            FTP1.ChangeDir(folder);
        }
        FTP1.List();
        for (const ftp::FtpListItem& item : FTP1.DirectoryListing()) {
            result << item.FileName;
        }
    } catch (...) {
        // Disconnects before rethrowing, so a failed change of folder or listing never leaves the
        // connection open.
        close();
        throw;
    }
    return result;
}

void FolderListSession::close() noexcept {
    FTP1.Disconnect();
}

QString FolderListSession::listedFolder(const QString& text) {
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    // "pub/app/x.cab" gives "pub/app/", "pub/" stays "pub/", and "x.cab" gives an empty text.
    return slash < 0 ? QString() : text.left(slash + 1);
}

} // namespace korekta::upgrade
