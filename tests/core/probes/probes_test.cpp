/*
 * Tests the local probes: process lookup by name, file size and date, copying over a file, waiting
 * on the tick counter and the local IP address. Windows-style paths are made from native ones by
 * asWindowsPath, with C: taken as the root, and D: is pointed at a temporary folder through
 * setDriveRoot. RunningCopies starts real processes under the names a test looks for, and TimeZone
 * fixes TZ so that dates at local midnight are known. Several tests also check that a probe leaves
 * the working folder unchanged.
 */
#include "core/probes/probes.h"
#include "core/text/format_settings.h"
#include "platform/path_mapping.h"
#include "support/recorders.h"
#include "support/test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>
#include <utime.h>
#include <vector>

using namespace korekta;
using namespace korekta::probes;
using namespace korekta::text;

using test::readFile;
using test::writeFile;

namespace {

// A native path as a Windows path of drive C:, with C: pointed at "/".
QString asWindowsPath(const QString& native) {
    // Copies the argument before replacing, so "/tmp/a/b.exe" becomes "C:\tmp\a\b.exe" and the
    // caller's string is untouched.
    return QStringLiteral("C:") + QString(native).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// Copies of a small program, started under the names the test needs.
class RunningCopies {
public:
    explicit RunningCopies(const QStringList& names) {
        for (const QString& name : names) {
            const QString path = dir_.filePath(name);
            // Each copy of /bin/sleep is made under the wanted name and run with 60, so it stays
            // alive through the test until the destructor kills it.
            QFile::copy(QStringLiteral("/bin/sleep"), path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
            auto p = std::make_unique<QProcess>();
            p->start(path, {QStringLiteral("60")});
            // Once any copy fails to start, started_ stays false, and later copies are started but
            // not waited for.
            started_ = started_ && p->waitForStarted(10000);
            processes_.push_back(std::move(p));
        }
    }
    // Kills and reaps each process in the destructor body, before the member QTemporaryDir removes
    // the folder holding their programs.
    ~RunningCopies() {
        for (auto& p : processes_) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    bool started() const { return started_; }

private:
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    bool started_ = true;
};

// Sets the time zone for the length of a test.
class TimeZone {
public:
    // Keeps the old TZ and whether it was set at all, so the destructor can restore it or unset
    // it; tzset makes the C library read the new value.
    explicit TimeZone(const char* tz) : previous_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", tz);
        ::tzset();
    }
    ~TimeZone() {
        if (had_) {
            qputenv("TZ", previous_);
        } else {
            qunsetenv("TZ");
        }
        ::tzset();
    }

private:
    QByteArray previous_;
    bool had_;
};

} // namespace

// The running names are "Prod.exe" and "mang.exe2". ASCII letters match in any case, and a query
// that is a leading part of a running name matches ("prod", "MANG.EXE"). A query longer than the
// name, an empty name, or one with a non-ASCII first letter finds nothing.
TEST(Probes, IsProcessRunningFoldsAsciiAndTestsPrefixes) {
    RunningCopies copies({QStringLiteral("Prod.exe"), QStringLiteral("mang.exe2")});
    ASSERT_TRUE(copies.started());
    const struct {
        QString name;
        bool running;
    } cases[] = {
        {QStringLiteral("PROD.EXE"), true},   {QStringLiteral("prod.exe"), true},   {QStringLiteral("prod"), true},
        {QStringLiteral("Prod.exe"), true},   {QStringLiteral("MANG.EXE"), true},   {QStringLiteral("mang.exe2"), true},
        {QStringLiteral("prod.exe2"), false}, {QStringLiteral("mang.exe3"), false}, {QString(), false},
        {QStringLiteral("Ŕprod.exe"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsProcessRunning(c.name), c.running) << c.name.toStdString();
    }
}

// Inner scopes reuse the outermost scope's list, so a program started later within the same outer
// scope stays unseen.
TEST(Probes, OneProcessListPerOutermostScope) {
    const ProcessListScope refresh;
    EXPECT_FALSE(IsProcessRunning(QStringLiteral("late-starter.exe"))); // the list is taken here
    {
        const ProcessListScope check; // a scope inside: the same list
        EXPECT_FALSE(IsProcessRunning(QStringLiteral("late-starter.exe")));
    }
    RunningCopies late({QStringLiteral("late-starter.exe")});
    ASSERT_TRUE(late.started());
    // Still the outer scope's list, taken before the program started.
    EXPECT_FALSE(IsProcessRunning(QStringLiteral("late-starter.exe")));
}

// A missing file, a missing folder, a folder path with a trailing backslash and an empty path all
// return true with size 0 and date 1900-01-01 00:00; size starts at 77 to show it is overwritten.
TEST(Probes, GetFileSizeAndDateOfAMissingFile) {
    const QString before = QDir::currentPath();
    for (const QString& path : {QStringLiteral("C:\\no\\such\\folder\\Prod.exe"), QStringLiteral("Prod_missing.exe"),
                                QStringLiteral("C:\\tmp\\"), QString()}) {
        std::int32_t size = 77;
        QDateTime date;
        EXPECT_TRUE(GetFileSizeAndDate(path, size, date)) << path.toStdString();
        EXPECT_EQ(size, 0);
        EXPECT_EQ(text::dateToText(date.date()), QStringLiteral("1900-01-01"));
        EXPECT_EQ(date.time(), QTime(0, 0));
    }
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST(Probes, GetFileSizeAndDateAroundLocalMidnight) {
    // A POSIX TZ rule: UTC+1 in winter, with summer time from the last Sunday of March to 03:00 on
    // the last Sunday of October, so mid-May is UTC+2.
    const TimeZone warsaw("CET-1CEST,M3.5.0,M10.5.0/3");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Prod.exe"));
    writeFile(file, QByteArray(1234, 'x'));
    const QDateTime midnight(QDate(2021, 5, 16), QTime(0, 0), Qt::LocalTime);
    ASSERT_EQ(midnight.toSecsSinceEpoch(), 1621116000); // 22:00 UTC the day before (CEST)
    const QString before = QDir::currentPath();
    // Offsets of -1, +1 and 0 seconds around local midnight: only -1 falls on 15 May, which shows
    // the date is taken in local time, since in UTC all three would fall on 15 May.
    for (const auto& [offset, day] :
         {std::pair{-1, "2021-05-15"}, std::pair{1, "2021-05-16"}, std::pair{0, "2021-05-16"}}) {
        // Access and modification time are both set to the same instant.
        const utimbuf times{midnight.toSecsSinceEpoch() + offset, midnight.toSecsSinceEpoch() + offset};
        ASSERT_EQ(::utime(QFile::encodeName(file).constData(), &times), 0);
        std::int32_t size = 0;
        QDateTime date;
        EXPECT_TRUE(GetFileSizeAndDate(asWindowsPath(file), size, date));
        EXPECT_EQ(size, 1234);
        EXPECT_EQ(text::dateToText(date.date()), QLatin1String(day)) << offset;
    }
    // A different case of the name still finds the file, as on the workstations.
    std::int32_t size = 0;
    QDateTime date;
    // The file was written as Prod.exe; the upper-case query still resolves to it.
    EXPECT_TRUE(GetFileSizeAndDate(asWindowsPath(dir.filePath(QStringLiteral("PROD.EXE"))), size, date));
    EXPECT_EQ(size, 1234);
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST(Probes, DriveRootsAreMapped) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Prod"));
    writeFile(dir.filePath(QStringLiteral("Prod/Prod.exe")), "abc");
    // D: now stands for the temporary folder, and the lower-case "d:" resolves the same way; the
    // mapping is cleared at the end so other tests see no D:.
    platform::setDriveRoot('D', dir.path().toStdString());
    std::int32_t size = 0;
    QDateTime date;
    EXPECT_TRUE(GetFileSizeAndDate(QStringLiteral("d:\\Prod\\Prod.exe"), size, date));
    EXPECT_EQ(size, 3);
    EXPECT_EQ(GetFileSizeByOpen(QStringLiteral("D:\\Prod\\Prod.exe")), 3);
    platform::setDriveRoot('D', {});
}

TEST(Probes, GetFileSizeByOpen) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.bin"));
    writeFile(file, QByteArray(4096, 'z'));
    EXPECT_EQ(GetFileSizeByOpen(asWindowsPath(file)), 4096);
    EXPECT_EQ(GetFileSizeByOpen(asWindowsPath(dir.filePath(QStringLiteral("missing.bin")))), -1);
    // Another descriptor takes an exclusive flock. While it holds the lock GetFileSizeByOpen gives
    // -1, the same as for a missing file, and the size returns after close.
    const int held = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(GetFileSizeByOpen(asWindowsPath(file)), -1);
    ::close(held);
    EXPECT_EQ(GetFileSizeByOpen(asWindowsPath(file)), 4096);
}

TEST(Probes, CopyFileOver) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.exe"));
    const QString b = dir.filePath(QStringLiteral("b.exe"));
    writeFile(a, "new build");
    writeFile(b, "old");
    QFile::setPermissions(a, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The source's modification time is set to a known instant so that the copy's time can be
    // compared.
    const utimbuf times{1621116000, 1621116000};
    ::utime(QFile::encodeName(a).constData(), &times);
    // With true, an existing target is kept and false is returned. With false it is replaced, and
    // the copy keeps the source's execute permission and modification time.
    EXPECT_FALSE(CopyFileOver(asWindowsPath(a), asWindowsPath(b), true));
    EXPECT_EQ(readFile(b), QByteArray("old"));
    EXPECT_TRUE(CopyFileOver(asWindowsPath(a), asWindowsPath(b), false));
    EXPECT_EQ(readFile(b), QByteArray("new build"));
    EXPECT_TRUE(QFileInfo(b).isExecutable());
    EXPECT_EQ(QFileInfo(b).lastModified().toSecsSinceEpoch(), 1621116000);
    const QString c = dir.filePath(QStringLiteral("c.exe"));
    // With true and no target yet, the copy is made.
    EXPECT_TRUE(CopyFileOver(asWindowsPath(a), asWindowsPath(c), true));
    EXPECT_EQ(readFile(c), QByteArray("new build"));
    // A missing source returns false and leaves the target as it was.
    EXPECT_FALSE(CopyFileOver(asWindowsPath(dir.filePath(QStringLiteral("none"))), asWindowsPath(c), false));
    EXPECT_EQ(readFile(c), QByteArray("new build"));
}

TEST(Probes, WaitMsSurvivesTheTickCounterWrap) {
    // The counter starts 256 ms below 2^32 and wraps during a 500 ms wait; the wait must still end
    // between 500 and 519 ms of fake sleep.
    test::InstantTicks fake(0xFFFFFF00u); // wraps 256 ms into the wait
    WaitMs(500);
    EXPECT_GE(fake.slept, 500u);
    EXPECT_LT(fake.slept, 520u);
    // The counter difference, taken in 32-bit unsigned arithmetic across the wrap, equals the time
    // slept.
    EXPECT_EQ(std::uint32_t(fake.now_ - 0xFFFFFF00u), fake.slept);
    const int reads = fake.reads;
    // Zero and negative waits return without reading the counter.
    WaitMs(0);
    WaitMs(-5);
    EXPECT_EQ(fake.reads, reads);
}

TEST(Probes, WaitMsOnTheRealCounter) {
    QElapsedTimer t;
    t.start();
    WaitMs(30);
    // The counter ticks in whole milliseconds: the first reading may fall
    // just before a tick, so one millisecond less may have passed.
    EXPECT_GE(t.elapsed(), 29);
}

TEST(Probes, LocalIPAddressIsTheResolversLastAddress) {
    QProcess python;
    // Python prints the last address that gethostbyname_ex gives for the host name, or an empty
    // line when the lookup fails; LocalIPAddress must give the same.
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral("import socket\n"
                                              "try:\n"
                                              "    print(socket.gethostbyname_ex(socket.gethostname())[2][-1])\n"
                                              "except OSError:\n"
                                              "    print('')\n")});
    ASSERT_TRUE(python.waitForFinished(20000));
    const QString expected = QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    EXPECT_EQ(LocalIPAddress(), expected);
}
