// The correction run through a matrix of faults, against a real server that
// misbehaves where a case needs it: every executable ends as the old build or
// the complete new build, the last good backup is kept, "UpdateRB.exe" goes
// only on success, and what the run reports is true.

#include "core/correction/correction_run.h"
#include "core/correction/refresh.h"
#include "core/ftp/transfer_service.h"
#include "core/text/errors.h"
#include "support/ftp_servers.h"
#include "support/recorders.h"
#include "support/silent_views.h"
#include "support/test_files.h"
#include "support/workstation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace korekta;
using namespace korekta::correction;
using test::readFile;
using test::writeFile;

namespace {

// Where a case's files stand before the run.
struct Scene {
    QString exe;      // slot 2's executable (native path)
    QString backup;   // its ".exx"
    QString updater;  // "UpdateRB.exe" beside it
    QString build;    // the server's build of it
    QString tempRoot; // the folder TEMP points into
    QString skip;     // set by a preparation that cannot run here, with the reason
    // Set by a preparation that must undo or check something after the run; it is called only
    // after every check of its case.
    std::function<void()> cleanup;
};

// How a case must leave slot 2. Unchanged means the bytes read just before the run, and NewBuild
// means kNewBuild. For the backup, OldBuild means the executable's pre-run bytes.
enum class ExeEnd { Unchanged, NewBuild };
enum class BackupEnd { Unchanged, OldBuild };

// serverFault goes to startPyFtpd and is empty for a server that behaves. prepare runs after the
// default scene and TEMP are in place, and before the pre-run bytes are read.
struct FaultCase {
    const char* name;
    QString serverFault; // for pyftpd_server.py
    std::function<void(Scene&)> prepare;
    ExeEnd exe;
    BackupEnd backup;
    // The closing message, or the start of the error the run raised.
    QString outcome;
    // Part of slot 2's reported reason, where the run reports one.
    QString reason = {};
};

// Too big for the full-disk case: 520 KiB of tmpfs minus 200 KiB of executable, 200 KiB of backup
// and the updater leaves about 120 KiB.
const QByteArray kNewBuild = QByteArray("new build 2 ") + QByteArray(300 * 1024, 'n');

// True only when the program exits normally with code 0 within 10 seconds; a program that cannot
// start also gives false, because waitForFinished then returns false.
bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST(FaultMatrix, EveryExecutableEndsOldOrNewWithItsLastGoodBackup) {
    const QString failedRun = QStringLiteral("Korekta niepełna ! Nie zaktualizowano: RIVOZODUVUD");
    const QString success = QStringLiteral("Wykonano korektę Serwera Aktualizacji !");
    // Two cases need root for mount and chattr; without it they mark themselves skipped instead of
    // failing.
    const bool root = ::geteuid() == 0;
    const FaultCase cases[] = {
        {"a clean run", {}, [](Scene&) {}, ExeEnd::NewBuild, BackupEnd::OldBuild, success},
        {"a build missing on the server",
         {},
         [](Scene& s) { QFile::remove(s.build); },
         ExeEnd::Unchanged,
         BackupEnd::Unchanged,
         failedRun},
        {"an empty build on the server",
         {},
         [](Scene& s) { writeFile(s.build, QByteArray()); },
         ExeEnd::Unchanged,
         BackupEnd::Unchanged,
         failedRun},
        {"a SIZE that lies", QStringLiteral("lie:p2.exe"), [](Scene&) {}, ExeEnd::Unchanged, BackupEnd::Unchanged,
         QStringLiteral("Download of \"//Upgrade/Velmar/p2.exe\" ended after")},
        {"a transfer cut short", QStringLiteral("short:p2.exe"), [](Scene&) {}, ExeEnd::Unchanged, BackupEnd::Unchanged,
         QStringLiteral("Download of \"//Upgrade/Velmar/p2.exe\" ended after")},
        {"a connection dropped mid-download", QStringLiteral("drop:p2.exe"), [](Scene&) {}, ExeEnd::Unchanged,
         BackupEnd::Unchanged, QStringLiteral("Connection Closed Gracefully.")},
        {"a backup that is a hard link of the executable",
         {},
         [](Scene& s) {
             // Backup and executable become one file under two names. The expected ends require
             // the backup to get the old content and the executable the new build, with neither
             // written through the other name.
             QFile::remove(s.backup);
             ASSERT_EQ(::link(QFile::encodeName(s.exe).constData(), QFile::encodeName(s.backup).constData()), 0);
         },
         ExeEnd::NewBuild,
         BackupEnd::OldBuild,
         success},
        {"a backup that is a symbolic link",
         {},
         [](Scene& s) {
             // The backup becomes a symbolic link to a file outside the executable's folder. The
             // victim must keep its text, and the old build must be readable at the backup's own
             // path afterwards.
             const QString victim = s.tempRoot + QStringLiteral("/victim.txt");
             writeFile(victim, "not to be written");
             QFile::remove(s.backup);
             QFile::link(victim, s.backup);
             s.cleanup = [victim] { EXPECT_EQ(readFile(victim), QByteArray("not to be written")); };
         },
         ExeEnd::NewBuild,
         BackupEnd::OldBuild,
         success},
        {"an executable that is a folder",
         {},
         [](Scene& s) {
             // A folder stands where the executable should be; slot 2 must fail and leave the
             // folder and the file inside it as they were.
             QFile::remove(s.exe);
             QDir().mkpath(s.exe);
             writeFile(s.exe + QStringLiteral("/inside.txt"), "kept");
             s.cleanup = [exe = s.exe] { EXPECT_EQ(readFile(exe + QStringLiteral("/inside.txt")), "kept"); };
         },
         ExeEnd::Unchanged,
         BackupEnd::Unchanged,
         failedRun},
        {"a program started since the last refresh",
         {},
         [](Scene& s) {
             // A shared_ptr is needed because std::function takes only a copyable callable. The
             // program stays running through the run and the checks, and the cleanup releases it.
             auto running = std::make_shared<test::Running>(s.exe);
             s.cleanup = [running]() mutable { running.reset(); };
         },
         ExeEnd::Unchanged,
         BackupEnd::Unchanged,
         failedRun,
         QStringLiteral("the program was started")},
        {"a temporary folder outside the code page",
         {},
         [](Scene& s) {
             // Replaces the TEMP set before prepare with a folder whose name the code page cannot
             // hold; the run must raise an error naming the temporary folder.
             const QString odd = s.tempRoot + QStringLiteral("/temp-\u0442\u0435\u0441\u0442");
             QDir().mkpath(odd);
             qputenv("TEMP", QFile::encodeName(odd));
         },
         ExeEnd::Unchanged,
         BackupEnd::Unchanged,
         QStringLiteral("The temporary folder \"")},
        {"a full disk in the executable's folder",
         {},
         [root](Scene& s) {
             // A small tmpfs mounted over the executable's folder hides the files already there,
             // so the executable, backup and updater are written again inside it. Without root the
             // mount is never tried.
             const QString folder = QFileInfo(s.exe).path();
             if (!root || ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=520k") != 0) {
                 s.skip = QStringLiteral("mounting a small tmpfs needs root");
                 return;
             }
             s.cleanup = [folder] { ::umount(QFile::encodeName(folder).constData()); };
             writeFile(s.exe, QByteArray("old build 2 ") + QByteArray(200 * 1024, 'o'));
             writeFile(s.backup, QByteArray("an older backup ") + QByteArray(200 * 1024, 'b'));
             writeFile(s.updater, "updater");
             test::setDate(s.exe, test::kOldBuildDate);
         },
         ExeEnd::Unchanged,
         BackupEnd::Unchanged,
         failedRun,
         QStringLiteral("No space left on device")},
        {"an immutable executable folder",
         {},
         [root](Scene& s) {
             // chattr +i on the folder stops entries in it from being created, renamed or removed;
             // the cleanup clears the flag again.
             const QString folder = QFileInfo(s.exe).path();
             if (!root || !run(QStringLiteral("chattr"), {QStringLiteral("+i"), folder})) {
                 s.skip = QStringLiteral("chattr +i needs root and a file system that has it");
                 return;
             }
             s.cleanup = [folder] { run(QStringLiteral("chattr"), {QStringLiteral("-i"), folder}); };
         },
         ExeEnd::Unchanged,
         BackupEnd::Unchanged,
         failedRun,
         QStringLiteral("Operation not permitted")},
    };
    const QByteArray previousTemp = qgetenv("TEMP");
    // Each case gets a fresh server with its fault, fresh workstation and TEMP folders, the three
    // old executables, an older backup and the updater beside slot 2, and the new build on the
    // server.
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingPresenter presenter;
        test::InstantTicks ticks;
        const auto server = test::startPyFtpd(c.serverFault);
        ASSERT_TRUE(server->started()) << server->why().toStdString();
        QTemporaryDir workstation;
        QTemporaryDir temp;
        std::array<QString, 3> exe;
        test::makeOldExecutables(workstation.path(), exe);
        Scene scene{
            exe[2],      QString(), QString(), test::makeVelmarFolder(server->root()) + QStringLiteral("/p2.exe"),
            temp.path(), QString(), {}};
        scene.backup = QFileInfo(exe[2]).path() + QStringLiteral("/p2.exx");
        scene.updater = QFileInfo(exe[2]).path() + QStringLiteral("/UpdateRB.exe");
        writeFile(scene.backup, "an older backup");
        writeFile(scene.updater, "updater");
        writeFile(scene.build, kNewBuild);
        // TEMP is set before prepare, so a case can point it elsewhere.
        qputenv("TEMP", QFile::encodeName(temp.path()));
        c.prepare(scene);
        if (!scene.skip.isEmpty()) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << scene.skip.toStdString() << "\n";
            continue;
        }
        // Read after prepare, so each case is judged against the files as prepare left them.
        const QByteArray exeBefore = readFile(scene.exe);
        const QByteArray backupBefore = readFile(scene.backup);

        test::SilentTransferView view;
        ftp::TransferService transfer(QStringLiteral("582941"), QStringLiteral("317046"), view);
        transfer.FTP1.Port = server->port();
        transfer.FTP1.TimeLimitMs = 5000;
        const auto account = ftp::giveClearAccount(QStringLiteral("127.0.0.1"), server->user(), server->password());
        QString outcome;
        QString reason;
        try {
            // Only slot 2 needs an update; slots 0 and 1 are current, so exe[0] must keep its old
            // build whatever happens to slot 2.
            outcome = CorrectSlots(transfer, account, {TStKor::stpOK, TStKor::stpOK, TStKor::stpAKT},
                                   {test::windowsPath(exe[0]), test::windowsPath(exe[1]), test::windowsPath(exe[2])},
                                   [&reason](const SlotReport& r) {
                                       // Only slot 2's reason is kept. It stays empty when the run
                                       // throws first, and contains with an empty expected reason
                                       // always passes.
                                       if (r.slot == 2) {
                                           reason = r.reason;
                                       }
                                   })
                          .closingMessage();
        } catch (const Error& e) {
            // A thrown error's message takes the place of the closing message, so c.outcome can
            // match either one.
            outcome = e.message();
        }
        // Restores the value saved before the loop, so the next case does not inherit this one's
        // TEMP.
        qputenv("TEMP", previousTemp);
        // startsWith lets a case give only the fixed start of a message, such as a download that
        // "ended after" some amount.
        EXPECT_TRUE(outcome.startsWith(c.outcome)) << outcome.toStdString();
        EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
        EXPECT_EQ(readFile(scene.exe), c.exe == ExeEnd::NewBuild ? kNewBuild : exeBefore);
        EXPECT_EQ(readFile(scene.backup), c.backup == BackupEnd::OldBuild ? exeBefore : backupBefore);
        // The updater must exist afterwards exactly when the executable did not become the new
        // build.
        EXPECT_EQ(QFile::exists(scene.updater), c.exe != ExeEnd::NewBuild) << "UpdateRB.exe goes only on success";
        // No .korekta-new file may be left beside the executable or the backup, whatever the
        // fault.
        EXPECT_FALSE(QFile::exists(scene.exe + QStringLiteral(".korekta-new")));
        EXPECT_FALSE(QFile::exists(scene.backup + QStringLiteral(".korekta-new")));
        EXPECT_EQ(readFile(exe[0]), QByteArray("old build 0"));
        // Cleanup comes after every check of the case.
        if (scene.cleanup) {
            scene.cleanup();
        }
    }
}
