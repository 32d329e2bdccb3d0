// Program packages: the path rules, and send and fetch against pyftpdlib.

#include "core/upgrade/folder_list_session.h"
#include "core/upgrade/package_service.h"
#include "support/ftp_servers.h"
#include "support/recorders.h"
#include "support/silent_views.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::upgrade;
using test::readFile;
using test::writeFile;

// serverFolder trims the spaces around the text and adds one trailing slash only when it is
// missing. So " //Upgrade/X " becomes "//Upgrade/X/" and the empty text becomes "/".
TEST(PackagePaths, Rules) {
    struct Folder {
        const char* given;
        const char* used;
    };
    for (const Folder& f :
         {Folder{" //Upgrade/X ", "//Upgrade/X/"}, Folder{"//Upgrade/Ramplo/", "//Upgrade/Ramplo/"}, Folder{"", "/"}}) {
        EXPECT_EQ(PackageService::serverFolder(QLatin1String(f.given)), QLatin1String(f.used)) << f.given;
    }
    EXPECT_EQ(PackageService::serverFileName(QStringLiteral("//Upgrade/Ramplo/Ramplo.cab")),
              QStringLiteral("Ramplo.cab"));
    // A blank package folder (only spaces) falls back to the application folder plus "Update", the
    // tag and a backslash. Here that gives "C:\app\Update20261212_1\".
    EXPECT_EQ(PackageService::fetchFolder(QStringLiteral("  "), QStringLiteral("C:\\app"), QStringLiteral("20261212_1"))
                  .toStdString(),
              "C:\\app\\Update20261212_1\\");
    // A given folder is used as it stands, with a trailing backslash added.
    EXPECT_EQ(PackageService::fetchFolder(QStringLiteral("D:\\pkg"), QStringLiteral("C:\\app"), QStringLiteral("x")),
              QStringLiteral("D:\\pkg\\"));
    // Cut to 255 characters of the code page; the short-text routine keeps that limit even for its backslash.
    EXPECT_EQ(PackageService::fetchFolder(QString(300, u'a'), QString(), QString()).size(), 255);
}

class Packages : public ::testing::Test {
protected:
    // Each test gets its own pyftpdlib server. The ASSERT stops the test with the server's reason
    // when it fails to start. The Upgrade folder is made up front, and the port and a 10-second
    // limit go into FTP1 before any transfer runs.
    void SetUp() override {
        server = test::startPyFtpd();
        ASSERT_TRUE(server->started()) << server->why().toStdString();
        QDir().mkpath(server->root() + QStringLiteral("/Upgrade"));
        transfer.FTP1.Port = server->port();
        transfer.FTP1.TimeLimitMs = 10000;
    }

    // Members are built in declaration order. The two views therefore exist before the services
    // that take them by reference, and packages is built last from both services.
    test::RecordingPresenter presenter;
    test::InstantTicks ticks;
    std::unique_ptr<test::RealFtpServer> server;
    test::SilentTransferView transferView;
    compress::SilentCompressionView compressionView;
    ftp::TransferService transfer{QStringLiteral("582941"), QStringLiteral("317046"), transferView};
    compress::CompressionService compression{compressionView};
    QTemporaryDir dir;
    PackageService packages{transfer, compression, [this](ftp::TransferService& t) {
                                ftp::giveClearAccount(QStringLiteral("127.0.0.1"), server->user(),
                                                      server->password())(t);
                            }};
};

TEST_F(Packages, SendAndFetchBack) {
    const QString exe = dir.filePath(QStringLiteral("app/Ramplo.exe"));
    // The payload is the first 5 MiB of an installed library file, so the test needs that file on
    // the machine.
    writeFile(exe, readFile(QStringLiteral("/usr/lib/x86_64-linux-gnu/libQt6Core.so.6")).left(5 * 1024 * 1024));
    QString serverPath;
    // The executable is packed into a cabinet named after it (Ramplo.exe becomes Ramplo.cab) and
    // sent to the trimmed folder. The server path comes back through the out argument.
    ASSERT_TRUE(packages.WyslijToFtp(exe, QStringLiteral(" //Upgrade/Ramplo "), serverPath));
    EXPECT_EQ(serverPath, QStringLiteral("//Upgrade/Ramplo/Ramplo.cab"));
    const QString stored = server->root() + QStringLiteral("/Upgrade/Ramplo/Ramplo.cab");
    QProcess cabextract;
    // cabextract -t checks the stored cabinet with a tool independent of our reader; exit code 0
    // means it read cleanly.
    cabextract.start(QStringLiteral("cabextract"), {QStringLiteral("-t"), stored});
    ASSERT_TRUE(cabextract.waitForFinished(60000));
    EXPECT_EQ(cabextract.exitCode(), 0);
    // Into a given folder, made when it is missing.
    QString local = QStringLiteral("unchanged");
    ASSERT_TRUE(packages.PobierzFromFtp(serverPath, dir.filePath(QStringLiteral("got")), local));
    // The returned path may hold either separator, so both forms become slashes before the
    // comparison.
    EXPECT_EQ(QDir::fromNativeSeparators(local).replace(QLatin1Char('\\'), QLatin1Char('/')),
              dir.filePath(QStringLiteral("got/Ramplo.exe")));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("got/Ramplo.exe"))), readFile(exe));
    // An upper-case ".CAB" is not unpacked: the downloaded file is the result.
    QFile::copy(stored, server->root() + QStringLiteral("/Upgrade/Ramplo/Big.CAB"));
    ASSERT_TRUE(
        packages.PobierzFromFtp(QStringLiteral("//Upgrade/Ramplo/Big.CAB"), dir.filePath(QStringLiteral("up")), local));
    EXPECT_TRUE(local.endsWith(QStringLiteral("Big.CAB")));
    // A list appended to existing lines.
    QStringList names{QStringLiteral("first")};
    // The listing is appended, so "first" stays at the front and both stored cabinets follow
    // somewhere after it.
    packages.PobListFromFtp(QStringLiteral("//Upgrade/Ramplo/"), names);
    EXPECT_EQ(names.first(), QStringLiteral("first"));
    EXPECT_TRUE(names.contains(QStringLiteral("Ramplo.cab")));
    EXPECT_TRUE(names.contains(QStringLiteral("Big.CAB")));
}

TEST_F(Packages, FailuresSendNothingAndNameNothing) {
    // Packing fails (the executable is gone); an older cabinet beside it is never sent.
    const QString exe = dir.filePath(QStringLiteral("app/Gone.exe"));
    writeFile(dir.filePath(QStringLiteral("app/Gone.cab")), "an older cabinet");
    QString serverPath;
    // The old Gone.cab lies beside the executable, yet nothing arrives on the server, so a failed
    // pack never falls back to a stale cabinet.
    EXPECT_FALSE(packages.WyslijToFtp(exe, QStringLiteral("//Upgrade/Gone"), serverPath));
    EXPECT_FALSE(QFile::exists(server->root() + QStringLiteral("/Upgrade/Gone/Gone.cab")));
    // A download that fails leaves the out argument as it was and unpacks nothing.
    QString local = QStringLiteral("unchanged");
    EXPECT_FALSE(
        packages.PobierzFromFtp(QStringLiteral("//Upgrade/none.cab"), dir.filePath(QStringLiteral("got")), local));
    EXPECT_EQ(local, QStringLiteral("unchanged"));
    ASSERT_FALSE(presenter.entries.empty());
    // The missing file is reported to the presenter with the server path quoted as given.
    EXPECT_EQ(presenter.entries.back().text, QStringLiteral("Brak pliku //Upgrade/none.cab na FTP !"));
}

TEST(FolderListSession, ListedFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"//Upgrade/X/", "//Upgrade/X/"},
        {"//Upgrade/X/Prog.cab", "//Upgrade/X/"},
        {"//Upgrade", "//"},
        {"Prog.cab", ""},
        {"", ""},
    };
    // listedFolder keeps everything up to and including the last slash. "//Upgrade" gives "//",
    // and text without a slash, or empty text, gives "".
    for (const auto& [text, folder] : cases) {
        EXPECT_EQ(upgrade::FolderListSession::listedFolder(QString::fromLatin1(text)), QString::fromLatin1(folder))
            << text;
    }
}
