// The client against real servers: pyftpdlib (MLSD) and, where the machine
// allows it, vsftpd (LIST only).

#include "core/ftp/ftp_client.h"
#include "core/text/errors.h"
#include "support/ftp_servers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::ftp;

namespace {

// The two external servers; each test runs once per kind.
enum class Kind { PyFtpd, Vsftpd };

class RealServer : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        server = GetParam() == Kind::PyFtpd ? test::startPyFtpd() : test::startVsftpd();
        // A server that cannot start on this machine skips the test with its reason instead of
        // failing it.
        if (!server->started()) {
            GTEST_SKIP() << server->why().toStdString();
        }
        ASSERT_TRUE(local.isValid());
    }

    // Logs in with the account the server was started with and a 20 s limit.
    void connect(FtpClient& client) {
        client.Host = QStringLiteral("127.0.0.1");
        client.Port = server->port();
        client.Username = server->user();
        client.Password = server->password();
        client.TimeLimitMs = 20000;
        client.Connect();
    }

    // Writes `size` random bytes in 1 MiB blocks; fillRange takes a count of 32-bit words, hence
    // size()/4.
    QString writeLocal(const QString& name, qint64 size) {
        const QString path = local.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 left = size; left > 0;) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            // The last block writes only what is left: 5000 bytes are a single partial block, and
            // 0 bytes write nothing.
            const qint64 n = std::min<qint64>(left, block.size());
            f.write(block.constData(), n);
            left -= n;
        }
        return path;
    }

    // SHA-256 of a file, or a fixed marker if it cannot be opened, so a missing copy does not
    // match the source's digest.
    static QByteArray digest(const QString& path) {
        QFile f(path);
        QCryptographicHash h(QCryptographicHash::Sha256);
        return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result() : QByteArray("<unreadable>");
    }

    std::unique_ptr<test::RealFtpServer> server;
    QTemporaryDir local;
};

} // namespace

TEST_P(RealServer, PutSizeGetKeepsTheBytes) {
    const struct {
        QString name;
        qint64 size;
    } files[] = {
        {QStringLiteral("empty.exe"), 0},
        {QStringLiteral("Łódź żółć.exe"), 5000},
        {QStringLiteral("big.cab"), 100 * 1024 * 1024},
    };
    for (const auto& f : files) {
        const QString source = writeLocal(f.name, f.size);
        // Each file gets its own session.
        FtpClient client;
        connect(client);
        const QString remote = QStringLiteral("//") + f.name;
        client.Put(source, remote, false, -1);
        EXPECT_EQ(client.Size(remote), f.size) << f.name.toStdString();
        const QString target = local.filePath(QStringLiteral("back-") + f.name);
        client.Get(remote, target, false, false);
        client.Disconnect();
        EXPECT_EQ(digest(target), digest(source)) << f.name.toStdString();
        // The server's own copy under root() must hash like the source as well as the downloaded
        // one.
        EXPECT_EQ(digest(QDir(server->root()).filePath(f.name)), digest(source)) << f.name.toStdString();
    }
}

TEST_P(RealServer, FoldersAndListings) {
    FtpClient client;
    connect(client);
    // SIZE of a missing file gives -1 rather than raising.
    EXPECT_EQ(client.Size(QStringLiteral("//Upgrade/missing.exe")), -1);
    client.MakeDir(QStringLiteral("//Upgrade"));
    client.MakeDir(QStringLiteral("//Upgrade/Velmar"));
    // A second MKD of an existing folder raises on both servers.
    EXPECT_THROW(client.MakeDir(QStringLiteral("//Upgrade")), Error);
    client.ChangeDir(QStringLiteral("//Upgrade/Velmar/"));
    client.List();
    EXPECT_TRUE(client.DirectoryListing().isEmpty()); // an empty folder, on MLSD and LIST alike
    client.Put(writeLocal(QStringLiteral("CONC.xml"), 10), QStringLiteral("//Upgrade/Velmar/CONC.xml"), false, -1);
    client.ChangeDir(QStringLiteral("//Upgrade"));
    client.List();
    QStringList names;
    for (const FtpListItem& item : client.DirectoryListing()) {
        // The "." and ".." entries are filtered out before comparing, since one server's listing
        // may contain them.
        if (item.FileName != QLatin1String(".") && item.FileName != QLatin1String("..")) {
            names << item.FileName + (item.ItemType == DirItemType::ditDirectory ? QStringLiteral("/") : QString());
        }
    }
    EXPECT_EQ(names, QStringList{QStringLiteral("Velmar/")});
    client.ChangeDir(QStringLiteral("//Upgrade/Velmar"));
    client.List();
    ASSERT_EQ(client.DirectoryListing().size(), 1);
    EXPECT_EQ(client.DirectoryListing()[0].FileName, QStringLiteral("CONC.xml"));
    // Whether MLSD is used must follow what the server offers.
    EXPECT_EQ(client.CanUseMLS(), server->offersMlsd());
    client.Disconnect();
    EXPECT_TRUE(QFile::exists(QDir(server->root()).filePath(QStringLiteral("Upgrade/Velmar/CONC.xml"))));
}

TEST_P(RealServer, RefusedLoginAndMissingFile) {
    FtpClient client;
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = server->port();
    client.Username = server->user();
    // A wrong password makes Connect raise and leaves the client disconnected; a RETR of a missing
    // file raises too.
    client.Password = QStringLiteral("wrong");
    EXPECT_THROW(client.Connect(), Error);
    EXPECT_FALSE(client.Connected());
    FtpClient good;
    connect(good);
    const QString target = local.filePath(QStringLiteral("none.exe"));
    EXPECT_THROW(good.Get(QStringLiteral("//none.exe"), target, false, false), Error);
    good.Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Servers, RealServer, ::testing::Values(Kind::PyFtpd, Kind::Vsftpd),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             // Gives the parameterized tests readable name suffixes instead of
                             // parameter indices.
                             return info.param == Kind::PyFtpd ? std::string("pyftpdlib") : std::string("vsftpd");
                         });
