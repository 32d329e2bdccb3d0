// The transfer service without a window: what it tells its view, in order.

#include "core/ftp/account.h"
#include "core/ftp/transfer_service.h"
#include "core/text/errors.h"
#include "support/recorders.h"
#include "support/scripted_ftp_server.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::ftp;
using test::FtpScript;
using test::FtpTurn;
using Calls = std::vector<std::string>;

namespace {

// Logs every call of the view; `duringEvents` runs inside the first
// processPendingEvents, as a click handled mid-transfer would.
class RecordingView final : public TransferView {
public:
    // Each call is logged in calls, except gauge positions, which go to positions. This lets the
    // order of show, paths, max and close be checked without the varying number of progress
    // updates.
    void showTransfer() override { calls.push_back("show"); }
    void closeTransfer() override { calls.push_back("close"); }
    void showPaths(const QString& local, const QString& remote) override {
        calls.push_back("paths " + local.toStdString() + " " + remote.toStdString());
    }
    void setGaugeMaximum(std::int32_t value) override { calls.push_back("max " + std::to_string(value)); }
    void setGaugePosition(std::int32_t value) override { positions.push_back(value); }
    // The handler is moved out and cleared before it runs, so it runs once, and a
    // processPendingEvents reached from inside it finds nothing to do.
    void processPendingEvents() override {
        if (duringEvents) {
            auto once = std::move(duringEvents);
            duringEvents = nullptr;
            once();
        }
    }

    Calls calls;
    std::vector<std::int32_t> positions;
    std::function<void()> duringEvents;
};

class TransferServiceTest : public ::testing::Test {
protected:
    // The view is declared before the service, so it is built before the service takes it in its
    // constructor; members are built in declaration order.
    TransferServiceTest() : service(QStringLiteral("582941"), QStringLiteral("317046"), view) {
        service.Init_Ftp(QStringLiteral("050051056047049047049047050"), QStringLiteral("107098111"),
                         QStringLiteral("117098107111102"), true); // "127.0.0.1", "jan", "tajne"
        service.FTP1.TimeLimitMs = 10000;
    }

    test::RecordingPresenter presenter;
    test::InstantTicks ticks;
    QTemporaryDir dir;
    RecordingView view;
    TransferService service;
};

// Puts the turns from loginScript ahead of the test's own turns, so each script starts with a
// logged-in session.
FtpScript withLogin(const FtpScript& rest) {
    FtpScript all = test::loginScript();
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

} // namespace

// The script answers 213 twice with the size and opens passive mode, then sends 70000 bytes
// between 150 and 226.
TEST_F(TransferServiceTest, ADownloadAsTheViewSeesIt) {
    const std::string data(70000, 'd');
    test::ScriptedFtpServer server({withLogin(FtpScript{
        {.reply = "213 70000"},
        {.reply = "213 70000"},
        {.pasv = true},
        {.reply = "150 Sending", .data = FtpTurn::Data::Send, .dataBytes = data, .afterData = "226 Done"},
    })});
    service.FTP1.Port = server.port();
    const QString local = dir.filePath(QStringLiteral("p.exe"));
    // A second transfer started from the progress events is refused; the first goes on.
    QString refusal;
    // Runs inside the first processPendingEvents of the download below, so the second PlikFromFtp
    // is started while the first transfer is running.
    view.duringEvents = [&] {
        try {
            service.PlikFromFtp(QStringLiteral("//other"), dir.filePath(QStringLiteral("other")), false);
        } catch (const Error& e) {
            refusal = e.message();
        }
    };
    service.PlikFromFtp(QStringLiteral("//Upgrade/Velmar/p.exe"), local, false);
    // "max 70000" is the size from the 213 replies; progress positions are kept apart, so only
    // these four calls are checked in order.
    EXPECT_EQ(view.calls,
              (Calls{"show", "paths " + local.toStdString() + " //Upgrade/Velmar/p.exe", "max 70000", "close"}));
    ASSERT_FALSE(view.positions.empty());
    EXPECT_EQ(view.positions.back(), 70000);
    // Positions never go back, and they end at the whole size.
    EXPECT_TRUE(std::is_sorted(view.positions.begin(), view.positions.end()));
    // The nested call was refused with this message, while the first download still wrote all
    // 70000 bytes.
    EXPECT_EQ(refusal, QStringLiteral("Trwa inny transfer FTP !"));
    EXPECT_EQ(test::readFile(local).size(), 70000);
    EXPECT_EQ(service.LastRemoteSize, 70000);
    EXPECT_FALSE(service.transferRunning());
    // slept records the pause taken on the fixture's tick counter; at least 2000 ms of it were
    // taken during the download.
    EXPECT_GE(ticks.slept, 2000u);
}

TEST_F(TransferServiceTest, FailuresStillCloseTheView) {
    // A refused connection: shown, closed, the error to the caller, no pause.
    service.FTP1.Port = 1;
    // The view is closed even though the error escapes the call.
    EXPECT_THROW(service.PlikToFtp(dir.filePath(QStringLiteral("x")), QStringLiteral("//x"), false), Error);
    EXPECT_EQ(view.calls, (Calls{"show", "close"}));
    EXPECT_EQ(ticks.slept, 0u);

    // A local file that is missing: the message, no maximum, the pause, closed.
    view.calls.clear();
    // The server answers the CWD after login. The missing local file is then reported to the
    // presenter, and no gauge maximum is ever set.
    test::ScriptedFtpServer server({withLogin(FtpScript{{.reply = "250 CWD ok"}})});
    service.FTP1.Port = server.port();
    const QString missing = dir.filePath(QStringLiteral("missing.cab"));
    service.PlikToFtp(missing, QStringLiteral("//Upgrade/missing.cab"), false);
    EXPECT_EQ(view.calls, (Calls{"show", "paths " + missing.toStdString() + " //Upgrade/missing.cab", "close"}));
    // Exactly one message reaches the presenter, naming the missing path.
    ASSERT_EQ(presenter.entries.size(), 1u);
    EXPECT_EQ(presenter.entries[0].text, QStringLiteral("Brak pliku ") + missing + QStringLiteral(" na dysku !"));
    EXPECT_GE(ticks.slept, 2000u);
}

// Each giver returns a callable that fills Hst, Usr and Pas when applied to the service. The
// stored one takes values made by StoreScrambled; the clear one takes text as it is, keeping
// non-ASCII letters and a blank.
TEST_F(TransferServiceTest, AccountGivers) {
    StoredAccount stored{StoreScrambled(QStringLiteral("ftp.example.pl"), QStringLiteral("582941")),
                         StoreScrambled(QStringLiteral("Operator"), QStringLiteral("582941")),
                         StoreScrambled(QStringLiteral("Hasło7"), QStringLiteral("317046")), QStringLiteral("582941"),
                         QStringLiteral("317046")};
    giveStoredAccount(stored)(service);
    EXPECT_EQ((QStringList{service.Hst, service.Usr, service.Pas}),
              (QStringList{QStringLiteral("ftp.example.pl"), QStringLiteral("Operator"), QStringLiteral("Hasło7")}));
    giveClearAccount(QStringLiteral("10.0.0.5"), QStringLiteral("Ąnna"), QStringLiteral("x y"))(service);
    EXPECT_EQ((QStringList{service.Hst, service.Usr, service.Pas}),
              (QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("Ąnna"), QStringLiteral("x y")}));
}

TEST_F(TransferServiceTest, AFailedSessionIsReportedNotContinued) {
    // A CWD answered after the time limit: the session is closed at once and
    // no MKD follows on it; the error goes to the caller.
    service.FTP1.TimeLimitMs = 500;
    // The reply comes 1500 ms late against a 500 ms limit, so the wait for the CWD answer runs
    // out.
    test::ScriptedFtpServer upload({withLogin(FtpScript{{.raw = test::lateBytes("550 No such folder\r\n", 1500)}})});
    service.FTP1.Port = upload.port();
    const QString local = dir.filePath(QStringLiteral("p.cab"));
    test::writeFile(local, "cab");
    try {
        service.PlikToFtp(local, QStringLiteral("//Upgrade/Nowy/p.cab"), false);
        ADD_FAILURE() << "the upload went on";
    } catch (const Error& e) {
        // The timeout reaches the caller as an Error with code 10060.
        EXPECT_EQ(e.code(), 10060);
    }
    upload.finish();
    // The last command the server got was the CWD, so nothing else was sent on the timed-out
    // session.
    EXPECT_EQ(upload.received()[0].back(), "CWD //Upgrade/Nowy/");
    EXPECT_EQ(view.calls, (Calls{"show", "close"}));

    // A download shorter than the size reported: an error, and no file.
    test::ScriptedFtpServer download({withLogin(FtpScript{
        {.reply = "213 4000"},
        {.reply = "213 4000"},
        {.pasv = true},
        {.reply = "150 Sending",
         .data = FtpTurn::Data::Send,
         .dataBytes = std::string(1000, 'd'),
         .afterData = "226 Done"},
    })});
    // The server reports 4000 bytes but sends 1000 before 226; the shortfall is an error naming
    // both counts.
    service.FTP1.Port = download.port();
    const QString target = dir.filePath(QStringLiteral("CONC.xml"));
    try {
        service.PlikFromFtp(QStringLiteral("//Upgrade/Velmar/CONC.xml"), target, false);
        ADD_FAILURE() << "a short download passed";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Download of \"//Upgrade/Velmar/CONC.xml\" ended after 1000 of the "
                                              "4000 bytes the server reported."));
    }
    // The partial download is not left at the target path.
    EXPECT_FALSE(QFile::exists(target));
}
