#pragma once

// Real FTP servers for the tests, on 127.0.0.1 with a free port, a user and
// password and a temporary root, stopped when the object goes.

#include "core/ftp/account.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace korekta::test {

class RealFtpServer {
public:
    virtual ~RealFtpServer() = default;
    virtual QString name() const = 0;
    // False when the server could not be started here; `why` says why.
    bool started() const { return port_ != 0; }
    const QString& why() const { return why_; }
    std::uint16_t port() const { return port_; }
    QString user() const { return QStringLiteral("korektaftp"); }
    QString password() const { return QStringLiteral("Haslo-123"); }
    // The served folder on disk.
    QString root() const { return root_.path(); }
    // Whether the server offers MLSD.
    virtual bool offersMlsd() const = 0;

protected:
    QTemporaryDir root_;
    std::uint16_t port_ = 0;
    QString why_;
    QProcess process_;
};

// Debian's python3-pyftpdlib, run with /usr/bin/python3; `fault` ("lie:NAME",
// "short:NAME" or "drop:NAME") makes it misbehave for one file, as
// pyftpd_server.py describes.
std::unique_ptr<RealFtpServer> startPyFtpd(const QString& fault = {});
// vsftpd, which needs root to add its local user; LIST only, no MLSD.
std::unique_ptr<RealFtpServer> startVsftpd();

// The two keys the tests store accounts with.
inline const QString kKeyHostUser = QStringLiteral("582941");
inline const QString kKeyPassword = QStringLiteral("317046");
// 127.0.0.1 with `user` and `password`, in the stored form under those keys.
ftp::StoredAccount storedLocalAccount(const QString& user, const QString& password);
// The server's own account, stored so.
inline ftp::StoredAccount storedAccountOf(const RealFtpServer& server) {
    return storedLocalAccount(server.user(), server.password());
}

} // namespace korekta::test
