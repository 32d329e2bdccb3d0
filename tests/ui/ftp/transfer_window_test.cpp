/*
 * Tests the FTP transfer window TUnvFCFtp and its TGauge progress bar. Most tests run the window
 * against a ScriptedFtpServer, which answers with fixed replies and records each command line per
 * session, so the command sequence can be compared exactly. withLogin puts the login exchange in
 * front of both scripts and expected lines. The fixture fills the account fields directly, and
 * InstantTicks makes the pause after a transfer cost no time while still counting it in
 * ticks.slept. A RecordingPresenter captures the operator messages, and a real pyftpdlib server
 * covers a large transfer, a refused concurrent transfer and listings.
 */
#include "core/ftp/account.h"
#include "core/text/errors.h"
#include "support/ftp_servers.h"
#include "support/recorders.h"
#include "support/screenshots.h"
#include "support/scripted_ftp_server.h"
#include "support/test_files.h"
#include "ui/ftp/gauge.h"
#include "ui/ftp/transfer_window.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::ftp;
using test::FtpScript;
using test::FtpTurn;
using test::loginScript;
using test::ScriptedFtpServer;
using Lines = std::vector<std::string>;
using Entry = test::RecordingPresenter::Entry;

using test::readFile;
using test::writeFile;

namespace {

// The login command lines expected at the start of every scripted session.
const Lines kLogin = test::kLoginLines;

// Expected command lines: the login lines first, then those given.
Lines withLogin(const Lines& rest) {
    Lines all = kLogin;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// Script turns: the login turns first, then those given.
FtpScript withLogin(const FtpScript& rest) {
    FtpScript all = loginScript();
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// A script turn with only the pasv flag set, used where the window sends PASV.
FtpTurn pasv() {
    return {.pasv = true};
}

// Counts how often a window was shown.
class ShowCounter : public QObject {
public:
    // Installs itself as an event filter on w, so it sees w's events from construction on.
    explicit ShowCounter(QWidget* w) { w->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Counts only Show events and returns false, so the window still handles every event
        // itself.
        shows += e->type() == QEvent::Show ? 1 : 0;
        return false;
    }
};

// The window with an account and a pause that takes no time.
class TransferWindow : public ::testing::Test {
protected:
    // InitFtpUnscramblesTheAccount scrambles the host and user with the first key and the password
    // with the second, which matches these two constructor arguments.
    TransferWindow() : window(QStringLiteral("582941"), QStringLiteral("317046")) {
        window.Hst = QStringLiteral("127.0.0.1");
        window.Usr = QStringLiteral("jan");
        window.Pas = QStringLiteral("tajne");
        window.FTP1.TimeLimitMs = 10000;
    }
    void useServer(std::uint16_t port) { window.FTP1.Port = port; }
    // Takes the port and credentials of a started real server.
    void useRealServer(const test::RealFtpServer& server) {
        useServer(server.port());
        window.Usr = server.user();
        window.Pas = server.password();
    }

    // Declared before window, so presenter and ticks are constructed before the window and
    // destroyed after it.
    test::RecordingPresenter presenter;
    test::InstantTicks ticks;
    // A fresh temporary folder per test for the local files.
    QTemporaryDir dir;
    TUnvFCFtp window;
};

} // namespace

TEST_F(TransferWindow, Layout) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("  PRZERZUT NA/Z FTP*"));
    EXPECT_EQ(window.size(), QSize(568, 42));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(window.L_FNaz->geometry(), QRect(28, 6, 256, 15));
    EXPECT_EQ(window.L_FDst->geometry(), QRect(290, 6, 247, 15));
    EXPECT_EQ(window.PBarF->geometry(), QRect(18, 24, 535, 8));
    EXPECT_EQ(window.L_FNaz->text(), QStringLiteral("----"));
    EXPECT_TRUE(window.L_FDst->alignment().testFlag(Qt::AlignRight));
    // A new gauge starts at 30 of 100.
    EXPECT_EQ(window.PBarF->Progress(), 30);
    EXPECT_EQ(window.PBarF->MaxValue(), 100);
    // Created hidden; AnUnreachableServer shows that a transfer shows it and hides it again.
    EXPECT_FALSE(window.isVisible());
}

TEST(Gauge, KeepsItsRules) {
    // Each case sets the minimum, maximum and progress in that order, then reads all three back.
    // For example, in {50, 20, 30} the maximum of 20 is raised to the minimum of 50, and the
    // progress of 30 is then raised to 50.
    const struct {
        std::int32_t setMin, setMax, setProgress;
        std::int32_t min, max, progress;
    } cases[] = {
        {0, 100, 30, 0, 100, 30},  {0, 100, 150, 0, 100, 100}, // above the maximum: the maximum
        {10, 100, 5, 10, 100, 10},                             // below the minimum: the minimum
        {50, 20, 30, 50, 50, 50},                              // the maximum never goes below the minimum
        {0, 1000, -7, 0, 1000, 0}, {0, 2147483647, 2147483647, 0, 2147483647, 2147483647},
    };
    for (const auto& c : cases) {
        TGauge gauge;
        gauge.SetMinValue(c.setMin);
        gauge.SetMaxValue(c.setMax);
        gauge.SetProgress(c.setProgress);
        EXPECT_EQ(gauge.MinValue(), c.min);
        EXPECT_EQ(gauge.MaxValue(), c.max);
        EXPECT_EQ(gauge.Progress(), c.progress);
    }
    // Redrawn only when the whole-number percentage changes.
    TGauge gauge;
    gauge.SetMaxValue(1000);
    // Redraw requests are counted from here, so requests made by construction or SetMaxValue do
    // not matter. With a maximum of 1000, one percent is 10 units.
    const int before = gauge.redrawRequests();
    gauge.SetProgress(5); // 0 %
    gauge.SetProgress(9); // still 0 %
    EXPECT_EQ(gauge.redrawRequests(), before);
    gauge.SetProgress(10); // 1 %
    gauge.SetProgress(19); // 1 %
    EXPECT_EQ(gauge.redrawRequests(), before + 1);
    gauge.SetProgress(1000); // 100 %
    EXPECT_EQ(gauge.redrawRequests(), before + 2);
    EXPECT_EQ(gauge.PercentDone(), 100);
}

TEST_F(TransferWindow, InitFtpUnscramblesTheAccount) {
    // Scrambled values are unscrambled with the constructor's keys, giving back the plain host,
    // user and password.
    window.Init_Ftp(StoreScrambled(QStringLiteral("ftp.example.pl"), QStringLiteral("582941")),
                    StoreScrambled(QStringLiteral("Operator"), QStringLiteral("582941")),
                    StoreScrambled(QStringLiteral("Hasło7"), QStringLiteral("317046")), false);
    EXPECT_EQ(window.Hst, QStringLiteral("ftp.example.pl"));
    EXPECT_EQ(window.Usr, QStringLiteral("Operator"));
    EXPECT_EQ(window.Pas, QStringLiteral("Hasło7"));
    // With the last argument true, the three strings are read differently; the test only pins the
    // results.
    window.Init_Ftp(QStringLiteral("050051056"), QStringLiteral("107"), QStringLiteral("113"), true);
    EXPECT_EQ(window.Hst, QStringLiteral("127"));
    EXPECT_EQ(window.Usr, QStringLiteral("j"));
    EXPECT_EQ(window.Pas, QStringLiteral("p"));
}

TEST_F(TransferWindow, UploadIntoAnExistingFolder) {
    const QString local = dir.filePath(QStringLiteral("Ramplo.cab"));
    writeFile(local, QByteArray(5000, 'r'));
    // The script: CWD succeeds, so no MKD is sent; then PASV; then STOR takes the 5000 bytes on
    // the data connection before the 226 reply.
    ScriptedFtpServer server({withLogin(FtpScript{
        {.reply = "250 CWD ok"},
        pasv(),
        {.reply = "150 Ok to send", .data = FtpTurn::Data::Receive, .afterData = "226 Done"},
    })});
    useServer(server.port());
    // The folder part of the remote path, up to its last slash, is what gets the CWD.
    window.PlikToFtp(local, QStringLiteral("//Upgrade/Ramplo/Ramplo.cab"), false);
    // Called before the server's recorded commands and data are read.
    server.finish();
    EXPECT_EQ(server.received()[0],
              withLogin({"CWD //Upgrade/Ramplo/", "PASV", "STOR //Upgrade/Ramplo/Ramplo.cab", "QUIT"}));
    EXPECT_EQ(server.receivedData(), std::string(5000, 'r'));
    EXPECT_EQ(window.L_FNaz->text(), local);
    EXPECT_EQ(window.L_FDst->text(), QStringLiteral("//Upgrade/Ramplo/Ramplo.cab"));
    // The gauge's maximum becomes the file size, and its progress reaches it.
    EXPECT_EQ(window.PBarF->MaxValue(), 5000);
    EXPECT_EQ(window.PBarF->Progress(), 5000);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(presenter.entries.empty());
    // The count from InstantTicks must reach at least 2000 after a successful transfer.
    EXPECT_GE(ticks.slept, 2000u); // the pause after the transfer
}

TEST_F(TransferWindow, UploadOfAMissingLocalFile) {
    // CWD fails with 550 and MKD creates the folder; only then is the local file found missing. No
    // PASV or STOR follows, but the session still ends with QUIT.
    ScriptedFtpServer server({withLogin(FtpScript{{.reply = "550 No such folder"}, {.reply = "257 Created"}})});
    useServer(server.port());
    const QString local = dir.filePath(QStringLiteral("missing.cab"));
    window.PlikToFtp(local, QStringLiteral("//Upgrade/Ramplo/Ramplo.cab"), false);
    server.finish();
    EXPECT_EQ(server.received()[0], withLogin({"CWD //Upgrade/Ramplo/", "MKD //Upgrade/Ramplo/", "QUIT"}));
    // A missing local file gives a Plain message naming the local path, not an exception.
    EXPECT_EQ(presenter.entries, (std::vector<Entry>{{text::MessageKind::Plain, QStringLiteral("Brak pliku ") + local +
                                                                                    QStringLiteral(" na dysku !")}}));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TransferWindow, DownloadOfAnEmptyOrMissingFile) {
    // A size of zero and a 550 answer to SIZE are both treated as no file on the server.
    for (const char* sizeReply : {"213 0", "550 No such file"}) {
        // The newest RecordingPresenter receives the messages instead of the fixture's, so each
        // round checks only its own.
        test::RecordingPresenter recorder;
        // SIZE is sent twice, so the script answers it twice.
        ScriptedFtpServer server({withLogin(FtpScript{{.reply = sizeReply}, {.reply = sizeReply}})});
        useServer(server.port());
        const QString local = dir.filePath(QStringLiteral("Prod.exe"));
        window.PlikFromFtp(QStringLiteral("//Upgrade/Velmar/Prod.exe"), local, false);
        server.finish();
        EXPECT_EQ(server.received()[0],
                  withLogin({"SIZE //Upgrade/Velmar/Prod.exe", "SIZE //Upgrade/Velmar/Prod.exe", "QUIT"}));
        EXPECT_EQ(recorder.entries,
                  (std::vector<Entry>{
                      {text::MessageKind::Plain, QStringLiteral("Brak pliku //Upgrade/Velmar/Prod.exe na FTP !")}}));
        // No local file is created when the remote file is empty or absent.
        EXPECT_FALSE(QFile::exists(local));
    }
}

TEST_F(TransferWindow, TheSecondSizeAnswerDecides) {
    // The first SIZE answer of 40 sets the gauge maximum, and the second answer of 550 still makes
    // the file count as missing.
    ScriptedFtpServer server({withLogin(FtpScript{{.reply = "213 40"}, {.reply = "550 Gone"}})});
    useServer(server.port());
    window.PlikFromFtp(QStringLiteral("//a.exe"), dir.filePath(QStringLiteral("a.exe")), false);
    EXPECT_EQ(window.PBarF->MaxValue(), 40);
    ASSERT_EQ(presenter.entries.size(), 1u);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.exe"))));
}

TEST_F(TransferWindow, DownloadIntoAnExistingLocalFile) {
    // An existing local destination stops the download with an Error instead of a message, and the
    // file keeps its old content.
    const QString local = dir.filePath(QStringLiteral("CONC.xml"));
    writeFile(local, "old register");
    ScriptedFtpServer server({withLogin(FtpScript{{.reply = "213 5"}, {.reply = "213 5"}})});
    useServer(server.port());
    // PlikFromFtp must throw; reaching FAIL means it returned normally.
    try {
        window.PlikFromFtp(QStringLiteral("//Upgrade/Velmar/CONC.xml"), local, false);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Destination file already exists."));
    }
    server.finish();
    EXPECT_EQ(readFile(local), QByteArray("old register"));
    EXPECT_FALSE(window.isVisible());
    // The session still ends with QUIT after the throw.
    EXPECT_EQ(server.received()[0].back(), "QUIT");
    EXPECT_EQ(ticks.slept, 0u); // no pause after a failure
}

TEST_F(TransferWindow, AnUnreachableServer) {
    // Proves the window was shown for the attempt even though the connection failed at once.
    ShowCounter shows(&window);
    useServer(1); // nothing listens there
    try {
        window.PlikFromFtp(QStringLiteral("//Upgrade/Velmar/CONC.xml"), dir.filePath(QStringLiteral("CONC.xml")),
                           false);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Socket Error # 10061\r\nConnection refused."));
    }
    // The window was shown once and hidden again as the Error left. No message is shown; the
    // exception is the only report.
    EXPECT_EQ(shows.shows, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(presenter.entries.empty());
    // With no host, the upload throws as well.
    window.Hst.clear();
    EXPECT_THROW(window.PlikToFtp(dir.filePath(QStringLiteral("x")), QStringLiteral("//x"), false), Error);
}

TEST_F(TransferWindow, RealServerTransfers) {
    const auto server = test::startPyFtpd();
    ASSERT_TRUE(server->started()) << server->why().toStdString();
    useRealServer(*server);
    // Only Upgrade exists on the server, so the Ramplo folder below it must be created by the
    // upload.
    QDir(server->root()).mkpath(QStringLiteral("Upgrade"));
    // Upload into a missing folder below //Upgrade/: MKD, then the upload.
    const QString local = dir.filePath(QStringLiteral("Ramplo.cab"));
    writeFile(local, QByteArray(3 * 1024 * 1024, 'c'));
    window.PlikToFtp(local, QStringLiteral("//Upgrade/Ramplo/Ramplo.cab"), false);
    EXPECT_EQ(readFile(QDir(server->root()).filePath(QStringLiteral("Upgrade/Ramplo/Ramplo.cab"))).size(),
              3 * 1024 * 1024);

    // Download: a screenshot while it runs, and a second transfer refused meanwhile.
    const QString back = dir.filePath(QStringLiteral("back.cab"));
    QString shot;
    QString refusal;
    // Runs from the event loop while the download below is in progress, so it only fires if
    // PlikFromFtp processes events while it waits. The nested PlikFromFtp must be refused with an
    // Error and must create no file.
    QTimer::singleShot(0, &window, [&] {
        shot = test::saveScreenshot(window, QStringLiteral("transfer_window"));
        try {
            window.PlikFromFtp(QStringLiteral("//Upgrade/Ramplo/Ramplo.cab"), dir.filePath(QStringLiteral("second")),
                               false);
        } catch (const Error& e) {
            refusal = e.message();
        }
    });
    window.PlikFromFtp(QStringLiteral("//Upgrade/Ramplo/Ramplo.cab"), back, false);
    EXPECT_EQ(readFile(back), readFile(local));
    EXPECT_FALSE(shot.isEmpty());
    EXPECT_EQ(refusal, QStringLiteral("Trwa inny transfer FTP !"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("second"))));
    // The labels show the download that ran, not the refused one.
    EXPECT_EQ(window.L_FNaz->text(), back);
    EXPECT_EQ(window.L_FDst->text(), QStringLiteral("//Upgrade/Ramplo/Ramplo.cab"));
    EXPECT_EQ(window.PBarF->MaxValue(), 3 * 1024 * 1024);
    EXPECT_TRUE(presenter.entries.empty());

    // Two listings into one list append.
    QStringList names;
    // Each listing appends to names: the file from the first listing, the folder from the second.
    window.ListFromFtp(QStringLiteral("//Upgrade/Ramplo/"), names);
    window.ListFromFtp(QStringLiteral("//Upgrade/"), names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ramplo.cab"), QStringLiteral("Ramplo")}));
    // A missing folder throws and leaves the list as it was.
    EXPECT_THROW(window.ListFromFtp(QStringLiteral("//Upgrade/None/"), names), Error);
    EXPECT_EQ(names.size(), 2);
    // No connection is left open after the transfers and listings.
    EXPECT_FALSE(window.FTP1.Connected());
}
