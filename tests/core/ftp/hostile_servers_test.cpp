// The client against servers that flood, trickle, stall, lie or answer out
// of turn: every case ends within its bound with a clear error and leaves no
// partial download behind.

#include "core/ftp/ftp_client.h"
#include "core/ftp/ftp_errors.h"
#include "support/scripted_ftp_server.h"
#include "support/test_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace korekta;
using namespace korekta::ftp;
using test::FtpScript;
using test::FtpTurn;
using test::lateBytes;
using test::loginScript;
using test::repeatBytes;
using test::ScriptedFtpServer;
using test::trickleBytes;
using Lines = std::vector<std::string>;

namespace {

// Appends b to a copy of a; used to extend test::kLoginLines in the expected sent lines.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Time limit given to every client; the rows that must time out allow this plus some slack as
// their bound.
constexpr int kLimitMs = 1000;
// The exact message a client raises when TimeLimitMs runs out.
const QString kTimedOut = QStringLiteral("Socket Error # 10060\r\nConnection timed out.");

// A PASV turn using the scripted server's default address.
FtpTurn pasv() {
    return {.pasv = true};
}

// One row of the table: per-connection scripts, what to run after Connect, the expected message,
// the wall-clock bound, whether the session survives, and optionally the exact lines sent.
struct HostileCase {
    const char* name;
    std::vector<FtpScript> scripts;
    // What the client does after its own Connect (or nothing: the connect is the case).
    std::function<void(FtpClient&, const QString& local)> action;
    QString error; // the whole message; empty for none
    int boundMs;   // only a hang, not a slow machine, breaks this
    bool connectedAfter = false;
    std::optional<Lines> sent; // what the client sent on the first connection, where it matters
};

// Asks SIZE first and passes the result to Get as the expected length, so Get can check the byte
// count; the SIZE-based rows therefore script a 213 turn before PASV.
void download(FtpClient& client, const QString& local) {
    client.Get(QStringLiteral("//Upgrade/a.exe"), local, false, false, client.Size(QStringLiteral("//Upgrade/a.exe")));
}

} // namespace

TEST(HostileServers, EveryCaseEndsInTimeWithAClearErrorAndNoPartialFile) {
    QTemporaryDir dir;
    const QString upload = dir.filePath(QStringLiteral("upload.bin"));
    // A 48 MiB file, large enough that an upload to a server which never reads blocks until the
    // limit fires.
    test::writeFile(upload, QByteArray(48 * 1024 * 1024, 'u'));
    // A script with a single raw turn that answers the greeting.
    const auto greetingOnly = [](std::function<void(int)> raw) { return FtpScript{{.raw = std::move(raw)}}; };
    // Trickled rows send each byte well inside the 1000 ms limit yet must still time out, so the
    // limit bounds the whole reply or transfer, not just the gap between bytes: 21 greeting bytes
    // at 300 ms take 6300 ms, and 100 data bytes at 100 ms take 10 s. The download row that runs
    // past its SIZE stops at 1001 bytes and drops the session, while the short download and the
    // 450 rows keep it.
    const HostileCase cases[] = {
        {"endless empty lines as the greeting",
         {greetingOnly(repeatBytes("\r\n", 0))},
         {},
         QStringLiteral("Reply too long."),
         3000},
        {"endless blank lines after USER",
         {FtpScript{{.reply = "220 ready"}, {.reply = "220 ok"}, {.raw = repeatBytes(" \t \r\n", 0)}}},
         {},
         QStringLiteral("Reply too long."),
         3000},
        {"a greeting at one byte per 300 ms",
         {greetingOnly(trickleBytes("220 Welcome, slowly\r\n", 300))},
         {},
         kTimedOut,
         kLimitMs + 1500},
        {"QUIT answered by empty lines every 50 ms",
         {loginScript() + FtpScript{{.raw = repeatBytes("\r\n", 50)}}},
         [](FtpClient& c, const QString&) { c.Disconnect(); },
         {},
         kLimitMs},
        {"a CWD answer after the limit",
         {loginScript() + FtpScript{{.raw = lateBytes("250 Too late\r\n", 2 * kLimitMs)}}},
         [](FtpClient& c, const QString&) { c.ChangeDir(QStringLiteral("//Upgrade")); },
         kTimedOut,
         kLimitMs + 1500},
        {"a second answer to one command",
         {loginScript() + FtpScript{{.reply = "250 Done\r\n250 Done again"}}},
         [](FtpClient& c, const QString&) {
             // The extra "250 Done again" is still pending when MakeDir runs; it is noticed before
             // MKD is written, so the sent lines end at CWD and the session is dropped.
             c.ChangeDir(QStringLiteral("//Upgrade"));
             c.MakeDir(QStringLiteral("//Upgrade/New"));
         },
         QStringLiteral("Unexpected reply from the server: \"250 Done again\""),
         3000,
         false,
         test::kLoginLines + Lines{"CWD //Upgrade"}},
        {"data at one byte per 100 ms",
         {loginScript() +
          FtpScript{
              pasv(),
              {.reply = "150 Sending", .afterData = "226 Done", .rawData = trickleBytes(std::string(100, 'x'), 100)}}},
         [](FtpClient& c, const QString& local) { c.Get(QStringLiteral("//a.exe"), local, false, false); },
         kTimedOut,
         kLimitMs + 1500},
        {"an upload the server does not read",
         {loginScript() + FtpScript{pasv(), {.reply = "150 Go ahead", .rawData = lateBytes("", 4000)}}},
         [&upload](FtpClient& c, const QString&) { c.Put(upload, QStringLiteral("//upload.bin"), false, -1); },
         kTimedOut,
         kLimitMs + 2500},
        {"a download shorter than its SIZE",
         {loginScript() + FtpScript{{.reply = "213 2000"},
                                    pasv(),
                                    {.reply = "150 Sending",
                                     .data = FtpTurn::Data::Send,
                                     .dataBytes = std::string(1000, 'd'),
                                     .afterData = "226 Done"}}},
         download,
         QStringLiteral("Download of \"//Upgrade/a.exe\" ended after 1000 of the 2000 bytes the server reported."),
         3000,
         true},
        {"a download longer than its SIZE",
         {loginScript() + FtpScript{{.reply = "213 1000"},
                                    pasv(),
                                    {.reply = "150 Sending",
                                     .data = FtpTurn::Data::Send,
                                     .dataBytes = std::string(10 * 1024 * 1024, 'd'),
                                     .afterData = "226 Done"}}},
         download,
         QStringLiteral("Download of \"//Upgrade/a.exe\" went past the 1000 bytes the server reported "
                        "(1001 bytes read)."),
         3000},
        {"a download answered 450 where SIZE said 5",
         {loginScript() + FtpScript{{.reply = "213 5"}, pasv(), {.reply = "450 Busy"}}},
         download,
         QStringLiteral("Download of \"//Upgrade/a.exe\" ended after 0 of the 5 bytes the server reported."),
         3000,
         true},
        {"a name the 8-bit session cannot carry",
         {loginScript()},
         [](FtpClient& c, const QString&) { c.MakeDir(QStringLiteral("//Upgrade/\u03A9mega")); },
         QStringLiteral("The name \"//Upgrade/\u03A9mega\" cannot be sent: the server does not take UTF-8 names "
                        "and \"\u03A9\" has no 8-bit code."),
         3000,
         true,
         test::kLoginLines},
        {"a drop after PASS once HOST was refused",
         {FtpScript{{.reply = "220 ready"},
                    {.reply = "500 HOST not understood"},
                    {.reply = "331 Password"},
                    {.reply = "", .close = true}}},
         {},
         QStringLiteral("Connection Closed Gracefully."),
         3000,
         false,
         Lines{"HOST 127.0.0.1", "USER jan", "PASS tajne"}},
        {"a greeting with a two-digit code",
         {FtpScript{{.reply = "99"}}},
         {},
         QStringLiteral("Malformed reply from the server: \"99\""),
         3000},
        {"a greeting with control characters in its code",
         {FtpScript{{.reply = "2\x1b[1m20 hi\a"}}},
         {},
         QStringLiteral("Malformed reply from the server: \"2\\x1b[1m20 hi\""),
         3000},
        {"a refusal without text",
         {loginScript() + FtpScript{{.reply = "550"}}},
         [](FtpClient& c, const QString&) { c.ChangeDir(QStringLiteral("//Upgrade")); },
         QStringLiteral("The server replied 550."),
         3000,
         true},
    };
    // Each row gets a fresh server and client with the same credentials and kLimitMs.
    for (const HostileCase& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedFtpServer server(row.scripts);
        FtpClient client;
        client.Host = QStringLiteral("127.0.0.1");
        client.Port = server.port();
        client.Username = QStringLiteral("jan");
        client.Password = QStringLiteral("tajne");
        client.TimeLimitMs = kLimitMs;
        // All rows share one local path, and every row expects it to be absent afterwards, so any
        // failing download must remove what it wrote.
        const QString local = dir.filePath(QStringLiteral("local.bin"));
        QString error;
        QElapsedTimer timer;
        // The timer covers Connect and the action, the part that must end within boundMs.
        timer.start();
        try {
            client.Connect();
            if (row.action) {
                row.action(client, local);
            }
        } catch (const Error& e) {
            error = e.message();
        }
        const qint64 elapsed = timer.elapsed();
        EXPECT_EQ(error, row.error);
        EXPECT_LT(elapsed, row.boundMs);
        EXPECT_EQ(client.Connected(), row.connectedAfter);
        EXPECT_FALSE(QFile::exists(local)) << "a partial download was left";
        // Disconnect runs for every row, also after a failure, before the server is finished.
        client.Disconnect();
        server.finish();
        if (row.sent) {
            const auto received = server.received();
            ASSERT_FALSE(received.empty());
            Lines sent = received[0];
            // A trailing QUIT is dropped before comparing, because whether Disconnect sends one
            // depends on whether the session survived.
            if (!sent.empty() && sent.back() == "QUIT") {
                sent.pop_back();
            }
            EXPECT_EQ(sent, *row.sent);
        }
    }
}
