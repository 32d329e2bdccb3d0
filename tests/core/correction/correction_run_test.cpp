// The correction run without a window: the paths it works with, and the run
// itself through the transfer service against a real FTP server.

#include "core/correction/correction_run.h"
#include "core/correction/refresh.h"
#include "core/ftp/transfer_service.h"
#include "core/probes/probes.h"
#include "core/register/mem_table.h"
#include "core/text/errors.h"
#include "support/ftp_servers.h"
#include "support/recorders.h"
#include "support/silent_views.h"
#include "support/test_files.h"
#include "support/workstation.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::correction;
using test::readFile;
using test::writeFile;

namespace {

// Each test gets its own FTP server from test::startPyFtpd, a transfer service aimed at it, a
// private TEMP folder and a workstation folder with the three old executables. Members are built
// in declaration order, so the view exists before the transfer service that is given it.
class CorrectionRun : public ::testing::Test {
protected:
    // Order matters here. The server must be running before its port goes into FTP1, and the
    // ASSERT stops the setup with the server's own explanation if it did not start. TEMP is saved
    // before it is redirected, so TearDown can put it back.
    void SetUp() override {
        server = test::startPyFtpd();
        ASSERT_TRUE(server->started()) << server->why().toStdString();
        transfer.FTP1.Port = server->port();
        transfer.FTP1.TimeLimitMs = 10000;
        giveAccount = ftp::giveClearAccount(QStringLiteral("127.0.0.1"), server->user(), server->password());
        previousTemp = qgetenv("TEMP");
        qputenv("TEMP", QFile::encodeName(temp.path()));
        // velmar is the server folder that the tests write builds and CONC.xml into; exe receives
        // the native paths of the three old executables.
        velmar = test::makeVelmarFolder(server->root());
        test::makeOldExecutables(workstation.path(), exe);
    }
    void TearDown() override { qputenv("TEMP", previousTemp); }

    // The executables in the Windows form that CorrectSlots takes as executable paths.
    std::array<QString, 3> paths() const {
        return {test::windowsPath(exe[0]), test::windowsPath(exe[1]), test::windowsPath(exe[2])};
    }

    // The presenter keeps each message the run shows; ticks.slept is read as the total pause the
    // run asked for.
    test::RecordingPresenter presenter;
    test::InstantTicks ticks;
    std::unique_ptr<test::RealFtpServer> server;
    test::SilentTransferView view;
    ftp::TransferService transfer{QStringLiteral("582941"), QStringLiteral("317046"), view};
    ftp::AccountGiver giveAccount;
    QTemporaryDir temp;
    QTemporaryDir workstation;
    QString velmar;
    std::array<QString, 3> exe;
    QByteArray previousTemp;
};

} // namespace

// The register lists slots 0 and 2 for one address and leaves slot 1 out, and only slot 0 has a
// build on the server. Refresh and lookup then turn listed slots into updates and the unlisted
// slot into an empty one.
TEST_F(CorrectionRun, RegisterRefreshAndRunWithoutAWindow) {
    const QString address = QStringLiteral("10.20.30.40");
    writeFile(QDir(velmar).filePath(QStringLiteral("CONC.xml")),
              test::registerXml({{address, test::kSys[0], test::registerPath(exe[0])},
                                 {address, test::kSys[2], test::registerPath(exe[2])}}));
    writeFile(QDir(velmar).filePath(QStringLiteral("p0.exe")), "new build 0");
    reg::TMemTable table;
    LoadRegister(transfer, giveAccount, table);
    Workstation ws;
    LookupWorkstation(table, address, ws);
    const auto statuses = SlotStatuses(ws);
    ASSERT_EQ(statuses, (std::array{TStKor::stpAKT, TStKor::stpNULL, TStKor::stpAKT}));

    std::vector<std::uint8_t> order;
    // The callback records slot numbers as reports arrive, including the empty slot 1, so the
    // order is checked during the run and not only in the returned result.
    const CorrectionResult result =
        CorrectSlots(transfer, giveAccount, statuses, ws.paths, [&](const SlotReport& r) { order.push_back(r.slot); });
    EXPECT_EQ(order, (std::vector<std::uint8_t>{0, 1, 2})); // each slot as soon as it is done
    ASSERT_EQ(result.reports.size(), 3u);
    EXPECT_EQ(result.reports[0].outcome, SlotOutcome::Updated);
    EXPECT_EQ(result.reports[1].outcome, SlotOutcome::Absent);
    // Slot 2 is listed but has no build, so it fails with a reason instead of throwing; the run is
    // then incomplete, and its closing message names what was not updated.
    EXPECT_EQ(result.reports[2].outcome, SlotOutcome::Failed);
    EXPECT_EQ(result.reports[2].reason, QStringLiteral("missing or empty on the server"));
    EXPECT_FALSE(result.complete());
    EXPECT_EQ(result.closingMessage(), QStringLiteral("Korekta niepełna ! Nie zaktualizowano: RIVOZODUVUD"));
    // Slot 0's old content moved to its .exx backup before the new build took its place.
    EXPECT_EQ(readFile(exe[0]), QByteArray("new build 0"));
    EXPECT_EQ(readFile(backupPath(exe[0])), QByteArray("old build 0"));
    EXPECT_EQ(readFile(exe[2]), QByteArray("old build 2"));
    ASSERT_EQ(presenter.entries.size(), 1u);
    EXPECT_EQ(presenter.entries[0].text, QStringLiteral("Brak pliku //Upgrade/Velmar/p2.exe na FTP !"));
    // At least 2 × 500 + 3 × 2000 = 7000 ms of pauses in all.
    EXPECT_GE(ticks.slept, 2u * 500u + 3u * 2000u); // the pauses of START
}

TEST_F(CorrectionRun, OutcomesWithoutWork) {
    // None of these needs a download: an up-to-date slot gives Current, a missing one gives
    // Absent, and an update without an executable path fails before any transfer.
    const std::array<TStKor, 3> statuses{TStKor::stpOK, TStKor::stpBrak, TStKor::stpAKT};
    const std::array<QString, 3> noPath{paths()[0], paths()[1], QString()};
    const CorrectionResult result = CorrectSlots(transfer, giveAccount, statuses, noPath, [](const SlotReport&) {});
    ASSERT_EQ(result.reports.size(), 3u);
    EXPECT_EQ(result.reports[0].outcome, SlotOutcome::Current);
    EXPECT_EQ(result.reports[1].outcome, SlotOutcome::Absent);
    EXPECT_EQ(result.reports[2].outcome, SlotOutcome::Failed);
    EXPECT_EQ(result.reports[2].reason, QStringLiteral("no executable path"));
    EXPECT_EQ(ticks.slept, 0u); // nothing fetched, no pause
    // A run of only current and empty slots counts as complete.
    const CorrectionResult done = CorrectSlots(transfer, giveAccount, {TStKor::stpOK, TStKor::stpOK, TStKor::stpNULL},
                                               paths(), [](const SlotReport&) {});
    EXPECT_TRUE(done.complete());
    EXPECT_EQ(done.closingMessage(), QStringLiteral("Wykonano korektę Serwera Aktualizacji !"));
}

TEST_F(CorrectionRun, AConnectionFailureEndsTheRunAtThatSlot) {
    writeFile(QDir(velmar).filePath(QStringLiteral("p0.exe")), "new build 0");
    std::vector<SlotReport> reports;
    int transfers = 0;
    // Wraps the real giver and counts its calls; only the second call is aimed at a dead port, so
    // slot 0's download succeeds and the next connection fails.
    const ftp::AccountGiver breakAfterFirst = [&](ftp::TransferService& service) {
        giveAccount(service);
        if (++transfers == 2) {
            service.FTP1.Port = 1; // nothing listens there
        }
    };
    // A connection failure is thrown as Error rather than reported as a slot failure, and slot 0's
    // report was already delivered before the throw.
    EXPECT_THROW(CorrectSlots(transfer, breakAfterFirst, {TStKor::stpAKT, TStKor::stpAKT, TStKor::stpAKT}, paths(),
                              [&](const SlotReport& r) { reports.push_back(r); }),
                 Error);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].outcome, SlotOutcome::Updated);
    // Slot 1 was cut off before installing, so no backup was made.
    EXPECT_EQ(readFile(exe[1]), QByteArray("old build 1"));
    EXPECT_FALSE(QFile::exists(backupPath(exe[1])));
}

TEST(CorrectionPaths, BackupAndUpdater) {
    // backupPath swaps the .exe extension for .exx, or appends .exx when there is none; a dot in a
    // folder name is not taken for an extension.
    EXPECT_EQ(backupPath(QStringLiteral("D:\\Rej\\rj.exe")), QStringLiteral("D:\\Rej\\rj.exx"));
    EXPECT_EQ(backupPath(QStringLiteral("D:\\Rej\\rj")), QStringLiteral("D:\\Rej\\rj.exx"));
    EXPECT_EQ(backupPath(QStringLiteral("D:\\Rej.v2\\rj")), QStringLiteral("D:\\Rej.v2\\rj.exx"));
    EXPECT_EQ(updaterPath(QStringLiteral("D:\\Rej\\rj.exe")), QStringLiteral("D:\\Rej\\UpdateRB.exe"));
    EXPECT_FALSE(InstallSlot(QString(), QStringLiteral("C:\\tmp\\x"), 10));
}

TEST(CorrectionPaths, InstallRefusalsSayWhy) {
    QTemporaryDir dir;
    const QString download = dir.filePath(QStringLiteral("new.exe"));
    writeFile(download, "12345");
    // Prefixing C: to a native path gives the Windows form that InstallSlot takes; the final
    // checks show that it writes to the native file.
    const QString exe = QStringLiteral("C:") + dir.filePath(QStringLiteral("p.exe"));
    // The download holds 5 bytes, so a server size of 10 is an incomplete download, while 0 or -1
    // means the build is missing or empty.
    const struct {
        QString executable;
        std::int64_t serverSize;
        QString reason;
    } cases[] = {
        {QString(), 5, QStringLiteral("no executable path")},
        {exe, 0, QStringLiteral("missing or empty on the server")},
        {exe, -1, QStringLiteral("missing or empty on the server")},
        {exe, 10, QStringLiteral("incomplete download (5 of 10 bytes)")},
    };
    for (const auto& c : cases) {
        const InstallResult r = InstallSlot(c.executable, QStringLiteral("C:") + download, c.serverSize);
        EXPECT_FALSE(r.installed);
        EXPECT_EQ(r.reason, c.reason);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("p.exe"))));
    // A server size equal to the 5 downloaded bytes installs, and the executable holds the
    // downloaded content.
    EXPECT_TRUE(InstallSlot(exe, QStringLiteral("C:") + download, 5).installed);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("p.exe"))), QByteArray("12345"));
}
