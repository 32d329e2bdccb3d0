#pragma once

// A server folder's names on an FTP session of its own, held open while the
// operator looks at them and closed when asked to.

#include "core/ftp/ftp_client.h"

#include <QString>
#include <QStringList>

namespace korekta::upgrade {

// The directions of a package transfer: fetch from the server, send to it, both.
enum class TOpcRW { orwRead, orwWrite, orwALL };

class FolderListSession {
public:
    // The two keys of the stored account texts.
    FolderListSession(QString hostUserKey, QString passwordKey);
    ~FolderListSession();
    FolderListSession(const FolderListSession&) = delete;
    FolderListSession& operator=(const FolderListSession&) = delete;

    // Unscrambles the stored texts as the transfer service does (host and
    // user name with the first key, the password with the second; each cut
    // to 255 characters of the code page) and logs in. A failure raises, with
    // no session left open.
    void open(const QString& FHst, const QString& FUsr, const QString& FPss);
    // The names in `folder` on the open session, as a folder list gives them.
    // A failure raises and closes the session.
    QStringList names(const QString& folder);
    // Ends the session when one is open; never raises.
    void close() noexcept;
    bool isOpen() const { return FTP1.Connected(); }

    // The folder a text names: the text itself when it ends with "/",
    // otherwise the part up to its last "/" (a file path's folder); empty,
    // the login folder, when it holds no "/".
    static QString listedFolder(const QString& text);

    ftp::FtpClient FTP1;

private:
    QString hostUserKey_;
    QString passwordKey_;
};

} // namespace korekta::upgrade
