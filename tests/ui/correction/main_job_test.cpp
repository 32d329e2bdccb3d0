// The main job end to end: the real window, the transfer service, a real
// FTP server, real files and real processes.

#include "core/correction/correction_run.h"
#include "core/ftp/account.h"
#include "core/probes/probes.h"
#include "support/ftp_servers.h"
#include "support/recorders.h"
#include "support/scripted_ftp_server.h"
#include "support/test_files.h"
#include "support/workstation.h"
#include "ui/correction/main_window.h"
#include "ui/dialogs/error_boundary.h"
#include "ui/ftp/transfer_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::correction;
using Entry = test::RecordingPresenter::Entry;
using text::MessageKind;

using test::kSys;
using test::readFile;
using test::registerPath;
using test::registerXml;
using test::Row;
using test::Running;
using test::setDate;
using test::windowsPath;
using test::writeFile;

namespace {

// Each test gets a fresh pyftpd server and the form wired to it through a real transfer service.
// TEMP is pointed at a folder of its own. Three old executables are placed on a temporary
// workstation.
class MainJob : public ::testing::Test {
protected:
    void SetUp() override {
        server = test::startPyFtpd();
        // why() explains a server that failed to start.
        ASSERT_TRUE(server->started()) << server->why().toStdString();
        transfer.FTP1.Port = server->port();
        // A 10 s limit on each FTP exchange keeps a stuck transfer from hanging the test.
        transfer.FTP1.TimeLimitMs = 10000;
        ftp::StoredAccount account = test::storedAccountOf(*server);
        // The form downloads through transfer, using the stored account of this server.
        form.setTransferService(&transfer, account);
        // The earlier TEMP is saved and restored in TearDown. Meanwhile the form's downloads land
        // in this test's temp folder, where the tests look for CONC.xml and p2.exe.
        previousTemp = qgetenv("TEMP");
        qputenv("TEMP", QFile::encodeName(temp.path()));
        // Register rows carry this address, so the form's lookup of its own workstation matches
        // them.
        address = probes::LocalIPAddress();
        ASSERT_FALSE(address.isEmpty());
        velmar = test::makeVelmarFolder(server->root());
        test::makeOldExecutables(workstation.path(), exe);
    }
    void TearDown() override { qputenv("TEMP", previousTemp); }

    void publishRegister(const std::vector<Row>& rows) {
        // The form downloads the register as //Upgrade/Velmar/CONC.xml, which is where this writes
        // it on the served root.
        writeFile(QDir(velmar).filePath(QStringLiteral("CONC.xml")), registerXml(rows));
    }
    // One row per slot, for this machine's address, with each path in the register's "C:" and "/"
    // form.
    std::vector<Row> allRows() const {
        return {{address, kSys[0], registerPath(exe[0])},
                {address, kSys[1], registerPath(exe[1])},
                {address, kSys[2], registerPath(exe[2])}};
    }
    // Runs through the error boundary, so a thrown error becomes an ErrorReport entry in the
    // presenter instead of escaping the test.
    void show() {
        dialogs::guarded([this] { form.FormShow(); });
    }
    void start() {
        dialogs::guarded([this] { form.SBt_StartClick(); });
    }
    QStringList labels() const { return {form.L_Prod->text(), form.L_Mang->text(), form.L_Rejs->text()}; }

    // Members are built in declaration order and destroyed in reverse. form comes last because it
    // keeps the address of transfer, so it is destroyed before transfer and server are.
    test::RecordingPresenter presenter;
    test::InstantTicks ticks;
    std::unique_ptr<test::RealFtpServer> server;
    QTemporaryDir temp;
    QTemporaryDir workstation;
    QString velmar;
    QString address;
    std::array<QString, 3> exe;
    QByteArray previousTemp;
    ftp::TUnvFCFtp transfer{test::kKeyHostUser, test::kKeyPassword};
    TForm64 form;
};

} // namespace

// Each slot gets a different status. exe[0] keeps the old date, exe[1] is dated on the cut-off
// day, and exe[2] is running.
TEST_F(MainJob, RefreshDecidesEachSlot) {
    setDate(exe[1], QDateTime(QDate(2021, 5, 16), QTime(0, 0))); // the cut-off day itself is current
    // Copies /bin/sleep over exe[2] and runs it under that path for up to 60 s. The destructor
    // kills it when the test ends.
    const Running running(exe[2]);
    publishRegister(allRows());
    show();
    // A successful register download and lookup shows no messages.
    EXPECT_TRUE(presenter.entries.empty());
    EXPECT_EQ(labels(),
              (QStringList{QStringLiteral("DO AKTUALIZACJI"), QStringLiteral("OK !"), QStringLiteral("URUCHOMIONY")}));
    EXPECT_TRUE(form.isConIP && form.isProd && form.isMang && form.isRejs);
    // ProdFLL keeps the register's path converted to the window's form with "\" separators.
    EXPECT_EQ(form.ProdFLL, windowsPath(exe[0])); // "/" became "\"
    EXPECT_TRUE(form.Tmr->isActive());
    EXPECT_TRUE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("CONC.xml"))));
    // The title click lists the three paths joined by CRLF.
    form.Label1Click();
    ASSERT_EQ(presenter.entries.size(), 1u);
    EXPECT_EQ(presenter.entries[0].text, windowsPath(exe[0]) + QStringLiteral("\r\n") + windowsPath(exe[1]) +
                                             QStringLiteral("\r\n") + windowsPath(exe[2]));
    // A tick refreshes on the loaded table: the missing executable is out of date.
    QFile::remove(exe[1]);
    form.TmrTimer();
    EXPECT_EQ(form.L_Mang->text(), QStringLiteral("DO AKTUALIZACJI"));
    // Closing the form stops the refresh timer and closes the loaded table.
    form.FormClose();
    EXPECT_FALSE(form.Tmr->isActive());
    EXPECT_FALSE(form.MTab_.Active());
}

// The Mang row belongs to another address, so only that slot shows "----" and isMang stays false.
// isConIP is still true because other rows match.
TEST_F(MainJob, RowsMissingForAProgramOrTheAddress) {
    publishRegister({{address, kSys[0], registerPath(exe[0])},
                     {address, kSys[2], registerPath(exe[2])},
                     {QStringLiteral("10.9.9.9"), kSys[1], registerPath(exe[1])}});
    show();
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("DO AKTUALIZACJI"), QStringLiteral("----"),
                                     QStringLiteral("DO AKTUALIZACJI")}));
    EXPECT_FALSE(form.isMang);
    EXPECT_TRUE(form.isConIP);
    // No row for the address: all three "----"; the paths of the earlier lookup stay.
    form.LookupWorkstation(QStringLiteral("10.1.2.3"));
    EXPECT_FALSE(form.isConIP);
    EXPECT_EQ(form.ProdFLL, windowsPath(exe[0]));
    // A second form shows the first lookup for an address that has no rows. Its labels start from
    // the status of a fresh form.
    TForm64 fresh;
    fresh.setTransferService(&transfer, test::storedAccountOf(*server));
    publishRegister({{QStringLiteral("10.9.9.9"), kSys[0], registerPath(exe[0])}});
    dialogs::guarded([&] { fresh.FormShow(); });
    EXPECT_EQ((QStringList{fresh.L_Prod->text(), fresh.L_Mang->text(), fresh.L_Rejs->text()}),
              (QStringList{QStringLiteral("----"), QStringLiteral("----"), QStringLiteral("----")}));
    EXPECT_FALSE(fresh.isConIP);
}

// No register is published, so the download fails. The labels keep their initial "AKTUALIZACJA",
// two messages are shown (the plain missing-file notice, then the error report), and the timer is
// never started.
TEST_F(MainJob, RegisterMissingOnTheServer) {
    show();
    EXPECT_EQ(labels(), (QStringList(3, QStringLiteral("AKTUALIZACJA"))));
    ASSERT_EQ(presenter.entries.size(), 2u);
    EXPECT_EQ(presenter.entries[0],
              (Entry{MessageKind::Plain, QStringLiteral("Brak pliku //Upgrade/Velmar/CONC.xml na FTP !")}));
    EXPECT_EQ(presenter.entries[1].kind, MessageKind::ErrorReport);
    EXPECT_TRUE(presenter.entries[1].text.startsWith(QStringLiteral("Cannot open file \"")));
    EXPECT_FALSE(form.Tmr->isActive());
    EXPECT_EQ(form.ProdAStt, TStKor::stpBrak);
    // START then claims nothing: every program's status is unknown.
    start();
    // Every slot has status stpBrak here, so all three program names are listed as not updated.
    EXPECT_EQ(presenter.entries.back(),
              (Entry{MessageKind::Information, QStringLiteral("Korekta niepełna ! Nie zaktualizowano: ZIDOROZOD, "
                                                              "VADUDO ZOVA., RIVOZODUVUD")}));
    EXPECT_FALSE(form.Tmr->isActive()); // no register, no refresh
}

// Dates after the cut-off make all three slots current. START then reports success, leaves every
// file as it was and makes no backups.
TEST_F(MainJob, StartWithEverythingCurrent) {
    for (const QString& e : exe) {
        setDate(e, QDateTime(QDate(2022, 1, 10), QTime(9, 0)));
    }
    publishRegister(allRows());
    show();
    start();
    EXPECT_EQ(presenter.entries, (std::vector<Entry>{{MessageKind::Information,
                                                      QStringLiteral("Wykonano korektę Serwera Aktualizacji !")}}));
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(readFile(exe[slot]), "old build " + QByteArray::number(slot));
        EXPECT_FALSE(QFile::exists(backupPath(exe[slot])));
    }
    EXPECT_TRUE(form.Tmr->isActive()); // the refresh goes on
}

// One running program refuses the whole START. The out-of-date Rejs slot is not corrected and
// keeps stpAKT.
TEST_F(MainJob, StartRefusedWhileAProgramRuns) {
    const Running running(exe[1]);
    publishRegister(allRows());
    show();
    ASSERT_EQ(form.MangAStt, TStKor::stpRun);
    ASSERT_EQ(form.RejsAStt, TStKor::stpAKT);
    start();
    EXPECT_EQ(presenter.entries,
              (std::vector<Entry>{
                  {MessageKind::Information, QStringLiteral("Należy wcześniej wyjść z programu VADUDO ZOVA. !")}}));
    EXPECT_EQ(readFile(exe[2]), QByteArray("old build 2"));
    EXPECT_EQ(form.RejsAStt, TStKor::stpAKT);
    EXPECT_TRUE(form.Tmr->isActive()); // a refusal restarts the refresh too
}

// Only slot 2 is out of date. An older backup and an UpdateRB.exe sit beside it, and a longer new
// build is waiting on the server.
TEST_F(MainJob, StartCorrectsTheOutOfDateSlots) {
    for (const int slot : {0, 1}) {
        setDate(exe[slot], QDateTime(QDate(2022, 1, 10), QTime(9, 0)));
    }
    const QString rejsBackup = backupPath(exe[2]);
    writeFile(rejsBackup, "an older backup");
    const QString updater = QFileInfo(exe[2]).dir().filePath(QStringLiteral("UpdateRB.exe"));
    writeFile(updater, "updater");
    writeFile(QDir(velmar).filePath(QStringLiteral("p2.exe")), "new build 2, much longer than the old one");
    // The owner's execute bit is set so the test can check that the replacement gets it too.
    QFile::setPermissions(exe[2], QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    publishRegister(allRows());
    show();
    ASSERT_EQ(labels(),
              (QStringList{QStringLiteral("OK !"), QStringLiteral("OK !"), QStringLiteral("DO AKTUALIZACJI")}));
    start();
    EXPECT_EQ(presenter.entries, (std::vector<Entry>{{MessageKind::Information,
                                                      QStringLiteral("Wykonano korektę Serwera Aktualizacji !")}}));
    EXPECT_EQ(readFile(exe[2]), QByteArray("new build 2, much longer than the old one"));
    EXPECT_TRUE(QFileInfo(exe[2]).isExecutable()); // the replaced program's permissions
    // The backup is overwritten with the build that was replaced.
    EXPECT_EQ(readFile(rejsBackup), QByteArray("old build 2"));
    EXPECT_FALSE(QFile::exists(updater));
    EXPECT_TRUE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("p2.exe")))); // the download stays in TEMP
    // No intermediate ".korekta-new" file is left beside the program.
    EXPECT_FALSE(QFile::exists(exe[2] + QStringLiteral(".korekta-new")));
    EXPECT_EQ(form.L_Rejs->text(), QStringLiteral("OK !"));
    EXPECT_EQ(readFile(exe[0]), QByteArray("old build 0"));
    EXPECT_TRUE(form.Tmr->isActive());
    // InstantTicks only records its pauses. The correction has to ask for at least 500 ms and 2000
    // ms of them.
    EXPECT_GE(ticks.slept, 500u + 2000u);
}

TEST_F(MainJob, AnExecutableMissingOnTheServerIsNotReportedAsDone) {
    writeFile(QDir(velmar).filePath(QStringLiteral("p0.exe")), "new build 0");
    writeFile(QDir(velmar).filePath(QStringLiteral("p1.exe")), QByteArray()); // empty on the server
    const QString updater = QFileInfo(exe[2]).dir().filePath(QStringLiteral("UpdateRB.exe"));
    writeFile(updater, "updater");
    publishRegister(allRows());
    show();
    start();
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("OK !"), QStringLiteral("DO AKTUALIZACJI"),
                                     QStringLiteral("DO AKTUALIZACJI")}));
    EXPECT_EQ(readFile(exe[0]), QByteArray("new build 0"));
    for (const int slot : {1, 2}) {
        EXPECT_EQ(readFile(exe[slot]), "old build " + QByteArray::number(slot));
        EXPECT_FALSE(QFile::exists(backupPath(exe[slot])));
    }
    // The updater is removed only when slot 2 is really replaced, so it stays here.
    EXPECT_TRUE(QFile::exists(updater));
    const std::vector<Entry> expected = {
        {MessageKind::Plain, QStringLiteral("Brak pliku //Upgrade/Velmar/p1.exe na FTP !")},
        {MessageKind::Plain, QStringLiteral("Brak pliku //Upgrade/Velmar/p2.exe na FTP !")},
        {MessageKind::Information, QStringLiteral("Korekta niepełna ! Nie zaktualizowano: VADUDO ZOVA., RIVOZODUVUD")},
    };
    EXPECT_EQ(presenter.entries, expected);
}

TEST_F(MainJob, AServerThatDropsTheConnectionMidDownload) {
    // The second run of the slot goes to a scripted server that breaks off.
    test::FtpScript script = test::loginScript();
    // The two 213 replies answer size queries with 100000 bytes. The transfer then sends only 5000
    // bytes before the connection is reset.
    script.push_back({.reply = "213 100000"});
    script.push_back({.reply = "213 100000"});
    script.push_back({.pasv = true});
    script.push_back({.reply = "150 Sending",
                      .data = test::FtpTurn::Data::Send,
                      .dataBytes = std::string(5000, 'x'),
                      .reset = false});
    script.push_back({.reset = true});
    test::ScriptedFtpServer scripted({script});
    publishRegister(allRows());
    show();
    // Drops the messages of the register download, so only START's messages are counted.
    presenter.entries.clear();
    form.RejsAStt = TStKor::stpAKT;
    form.RejsFLL = windowsPath(exe[2]);
    // The port is switched after the register came from the real server, so START's downloads
    // reach the scripted one. The 2 s limit bounds the wait after the reset.
    transfer.FTP1.Port = scripted.port();
    transfer.FTP1.TimeLimitMs = 2000;
    start();
    // A broken download gives exactly one error report, leaves the program and the slot's status
    // untouched, makes no backup and ends the transfer.
    ASSERT_EQ(presenter.entries.size(), 1u);
    EXPECT_EQ(presenter.entries[0].kind, MessageKind::ErrorReport);
    EXPECT_EQ(readFile(exe[2]), QByteArray("old build 2"));
    EXPECT_FALSE(QFile::exists(backupPath(exe[2])));
    EXPECT_EQ(form.RejsAStt, TStKor::stpAKT);
    EXPECT_FALSE(form.transferRunning());
    EXPECT_TRUE(form.Tmr->isActive()); // a failed run restarts the refresh too
}

TEST_F(MainJob, ClicksAreIgnoredDuringTheWindowsOwnTransfer) {
    writeFile(QDir(velmar).filePath(QStringLiteral("p2.exe")), QByteArray(2 * 1024 * 1024, 'n'));
    publishRegister(allRows());
    // Shown without its own start of the cycle: the test drives FormShow itself.
    ftp::StoredAccount account = test::storedAccountOf(*server);
    // Without a transfer service, show() starts nothing. The service is attached only after the
    // form is on screen.
    form.setTransferService(nullptr, {});
    form.show();
    form.setTransferService(&transfer, account);
    bool checked = false;
    // During the register download: START, Zamknij and the close box do
    // nothing; the refresh cycle starts as usual afterwards.
    QTimer::singleShot(0, &form, [&] {
        EXPECT_TRUE(form.transferRunning());
        form.SBt_StartClick();
        form.SBt_ZamClick();
        // close() returns false while the transfer runs: the close is refused.
        EXPECT_FALSE(form.close());
        checked = true;
    });
    form.FormShow();
    // checked proves the queued clicks ran during the download, not after it.
    EXPECT_TRUE(checked);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Tmr->isActive());
    EXPECT_EQ(form.RejsAStt, TStKor::stpAKT);
    EXPECT_TRUE(presenter.entries.empty());
    form.hide();
}

// Counts Paint events on the three status labels. It shows that RefreshStatus repaints a label
// only when its status changes.
TEST_F(MainJob, ARefreshThatChangesNothingRepaintsNothing) {
    publishRegister(allRows());
    show();
    struct PaintCounter : QObject {
        int paints = 0;
        // Returns false so the paints still reach the labels.
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    for (QLabel* label : {form.L_Prod, form.L_Mang, form.L_Rejs}) {
        label->installEventFilter(&counter);
    }
    // On screen, without the window starting a cycle of its own.
    const ftp::StoredAccount account = test::storedAccountOf(*server);
    form.setTransferService(nullptr, {});
    // Calls the QWidget base show directly, with no transfer service attached, so no cycle starts.
    form.QWidget::show();
    form.setTransferService(&transfer, account);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    // Makes sure the filter sees paints at all before zero paints can mean anything.
    ASSERT_GT(counter.paints, 0) << "the labels are painted once shown";
    counter.paints = 0;
    // The files are unchanged since the last refresh, so the same statuses give no repaint.
    form.RefreshStatus();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    // A status that changes is shown at once.
    setDate(exe[0], QDateTime(QDate(2022, 1, 10), QTime(9, 0)));
    form.RefreshStatus();
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(form.L_Prod->text(), QStringLiteral("OK !"));
    form.hide();
}
