#include "support/ftp_servers.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <unistd.h>

namespace korekta::test {
namespace {

class PyFtpd final : public RealFtpServer {
public:
    explicit PyFtpd(const QString& fault) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The fault reaches the script only through this environment variable; an empty fault
        // still sets it, to an empty value.
        env.insert(QStringLiteral("KOREKTA_FTP_FAULT"), fault);
        process_.setProcessEnvironment(env);
        process_.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(KOREKTA_SOURCE_DIR "/tests/support/pyftpd_server.py"), root(), user(), password()});
        if (!process_.waitForStarted(10000)) {
            why_ = QStringLiteral("python3 did not start");
            return;
        }
        // Waits for a full first line; each wait gives up after 10 s without new output, and the
        // loop ends as soon as a line is ready.
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        bool ok = false;
        const uint port = process_.readLine().trimmed().toUInt(&ok);
        // A line that is not a number, is 0, or is above 65535 means the server did not come up;
        // its stderr goes into `why_` to show the cause.
        if (!ok || port == 0 || port > 65535) {
            why_ = QStringLiteral("pyftpdlib did not start: ") + QString::fromUtf8(process_.readAllStandardError());
            return;
        }
        port_ = static_cast<std::uint16_t>(port);
    }
    ~PyFtpd() override {
        process_.kill();
        process_.waitForFinished(5000);
    }
    QString name() const override { return QStringLiteral("pyftpdlib"); }
    bool offersMlsd() const override { return true; }
};

// Binding port 0 lets the system pick a free port, which is read back and released when `probe`
// goes out of scope.
std::uint16_t freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

// Input is written to stdin, and stdin is then closed so that tools such as chpasswd see its end;
// success needs a normal exit with code 0 within 20 s.
bool run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        return false;
    }
    if (!input.isEmpty()) {
        p.write(input);
    }
    p.closeWriteChannel();
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class Vsftpd final : public RealFtpServer {
public:
    Vsftpd() {
        if (::geteuid() != 0) {
            why_ = QStringLiteral("vsftpd needs root to add its user");
            return;
        }
        if (!QFile::exists(QStringLiteral("/usr/sbin/vsftpd"))) {
            why_ = QStringLiteral("vsftpd is not installed");
            return;
        }
        QProcess id;
        id.start(QStringLiteral("id"), {user()});
        id.waitForFinished(5000);
        // `id USER` fails only when the user does not exist, and only then is useradd run (no
        // home, shell /bin/sh), so later runs reuse the same user.
        if (id.exitCode() != 0 && !run(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-s"),
                                                                   QStringLiteral("/bin/sh"), user()})) {
            why_ = QStringLiteral("useradd failed");
            return;
        }
        // chpasswd reads "user:password" lines from stdin.
        if (!run(QStringLiteral("chpasswd"), {},
                 (user() + QLatin1Char(':') + password() + QLatin1Char('\n')).toUtf8())) {
            why_ = QStringLiteral("chpasswd failed");
            return;
        }
        // vsftpd changes into the user's home before its local_root.
        run(QStringLiteral("usermod"), {QStringLiteral("-d"), root(), user()});
        // The user owns the served folder so that uploads can write into it under the chroot.
        run(QStringLiteral("chown"), {user(), root()});
        QDir().mkpath(QStringLiteral("/var/run/vsftpd/empty"));
        const std::uint16_t port = freePort();
        // Two separate probes; the passive range runs from `pasv` to `pasv + 20`, for example
        // 40000 to 40020.
        const std::uint16_t pasv = freePort();
        const QString config = configDir_.filePath(QStringLiteral("vsftpd.conf"));
        QFile f(config);
        if (port == 0 || pasv == 0 || !f.open(QIODevice::WriteOnly)) {
            why_ = QStringLiteral("no port or config file");
            return;
        }
        // `background=NO` keeps vsftpd in the foreground so that `process_` tracks it and can kill
        // it, and `listen_address` keeps it on loopback.
        f.write(QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\nbackground=NO\n"
                               "anonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\nlocal_umask=022\n"
                               "local_root=%2\nchroot_local_user=YES\nallow_writeable_chroot=YES\npasv_enable="
                               "YES\npasv_address=127.0.0.1\n"
                               "pasv_min_port=%3\npasv_max_port=%4\nseccomp_sandbox=NO\nisolate=NO\n"
                               "isolate_network=NO\nsecure_chroot_dir=/var/run/vsftpd/empty\npam_service_name=vsftpd\n"
                               "utf8_filesystem=YES\nxferlog_enable=NO\nssl_enable=NO\nuserlist_enable=NO\n"
                               "check_shell=NO\nhide_ids=NO\n")
                    .arg(port)
                    .arg(root())
                    .arg(pasv)
                    .arg(pasv + 20)
                    .toUtf8());
        f.close();
        process_.start(QStringLiteral("/usr/sbin/vsftpd"), {config});
        if (!process_.waitForStarted(10000)) {
            why_ = QStringLiteral("vsftpd did not start");
            return;
        }
        // Up to 100 attempts, each a connect of at most 100 ms followed by a 50 ms pause, about 15
        // s in all; the loop stops early if vsftpd exits, and its stderr then explains why.
        for (int i = 0; i < 100; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            if (s.waitForConnected(100)) {
                port_ = port;
                return;
            }
            if (process_.state() != QProcess::Running) {
                break;
            }
            QThread::msleep(50);
        }
        why_ = QStringLiteral("vsftpd did not listen: ") + QString::fromUtf8(process_.readAllStandardError());
    }
    ~Vsftpd() override {
        process_.kill();
        process_.waitForFinished(5000);
    }
    QString name() const override { return QStringLiteral("vsftpd"); }
    bool offersMlsd() const override { return false; }

private:
    QTemporaryDir configDir_;
};

} // namespace

// The object is returned even when starting failed; callers check `started()`.
std::unique_ptr<RealFtpServer> startPyFtpd(const QString& fault) {
    return std::make_unique<PyFtpd>(fault);
}
std::unique_ptr<RealFtpServer> startVsftpd() {
    return std::make_unique<Vsftpd>();
}

// Host and user are scrambled under one key and the password under the other, and both keys travel
// with the record.
ftp::StoredAccount storedLocalAccount(const QString& user, const QString& password) {
    return {ftp::StoreScrambled(QStringLiteral("127.0.0.1"), kKeyHostUser), ftp::StoreScrambled(user, kKeyHostUser),
            ftp::StoreScrambled(password, kKeyPassword), kKeyHostUser, kKeyPassword};
}

} // namespace korekta::test
