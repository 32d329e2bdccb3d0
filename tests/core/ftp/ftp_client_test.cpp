/*
 * Drives FtpClient against a ScriptedFtpServer, which answers the greeting and then each client
 * command with the next FtpTurn of its script, one script per accepted connection, and records
 * every line the client sends. Most tests start from loginScript(), which covers the greeting and
 * the seven login commands in kLogin, and append turns for the command under test, so a script
 * must follow the client's command order exactly. The tests then compare the recorded lines and
 * the client's state with what those replies should cause. sessionLines and errorOf wrap the
 * common connect, act, disconnect pattern and the catch-the-message pattern. Each test calls
 * server.finish() before reading received().
 */
#include "core/ftp/ftp_client.h"
#include "core/ftp/ftp_errors.h"
#include "support/scripted_ftp_server.h"
#include "support/test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::ftp;
using test::FtpScript;
using test::FtpTurn;
using test::loginScript;
using test::ScriptedFtpServer;
using Lines = std::vector<std::string>;

using test::readFile;
using test::writeFile;

namespace {

// The seven command lines a normal login sends; the SIZE test reads index 7 as the first line
// after them, and tests append the lines of the command under test and "QUIT".
const Lines kLogin = test::kLoginLines;

// Points a client at the scripted server on loopback with fixed credentials; the 5000 ms limit
// bounds how long a test can wait on a script that stops answering.
void configure(FtpClient& client, const ScriptedFtpServer& server) {
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = server.port();
    client.Username = QStringLiteral("jan");
    client.Password = QStringLiteral("tajne");
    client.TimeLimitMs = 5000;
}

// Takes the left list by value, appends the right one and returns the copy, so kLogin +
// Lines{"QUIT"} leaves kLogin itself unchanged.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The message of what `action` raises; empty when nothing.
template <class Action> QString errorOf(Action&& action) {
    // Only exceptions derived from Error are caught; any other exception escapes to gtest and
    // fails the test.
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}

// Connects to a scripted server, runs `whileConnected`, leaves, and gives
// what the client sent on each connection.
std::vector<Lines> sessionLines(const std::vector<FtpScript>& scripts,
                                const std::function<void(FtpClient&)>& whileConnected = {}) {
    ScriptedFtpServer server(scripts);
    FtpClient client;
    configure(client, server);
    // Connect runs the whole login, so every script given here must cover at least the greeting
    // and the login turns.
    client.Connect();
    if (whileConnected) {
        whileConnected(client);
    }
    // Disconnect sends QUIT while the session is still open, which is why expected lists end with
    // "QUIT" unless the server closed first.
    client.Disconnect();
    server.finish();
    // One Lines entry per accepted connection, index 0 for the first; a HOST drop puts the
    // reconnect's lines at index 1.
    return server.received();
}

// A turn that answers PASV, with the host in the comma-separated form of a 227 reply; the other
// fields keep FtpTurn's defaults.
FtpTurn pasv(const std::string& host = "127,0,0,1") {
    return {.pasv = true, .pasvHost = host};
}

} // namespace

// FEAT advertises MLSD, CLNT, UTF8 and SITE verbs including ZONE, and each advertised item adds a
// command after login: CLNT, two OPTS forms for UTF-8, and SITE ZONE.
TEST(FtpSession, FeaturesDecideTheOptionalCommands) {
    FtpScript script = {
        {.reply = "220 ready"},
        {.reply = "220 ok"},
        {.reply = "331 pass"},
        {.reply = "230 in"},
        {.reply = "211-Features:\r\n MLSD\r\n CLNT\r\n UTF8\r\n SITE PSWD;ZONE;CHMOD\r\n211 End"},
        {.reply = "200 Noted"},           // CLNT
        {.reply = "501 No"},              // OPTS UTF8 ON
        {.reply = "501 No either"},       // OPTS UTF-8 NLST: UTF-8 all the same, as FEAT lists it
        {.reply = "200 Type set"},        // TYPE I
        {.reply = "215 UNIX Type: L8"},   // SYST
        {.reply = "210 UTC offset -120"}, // SITE ZONE
        {.reply = "200 Type set"},        // TYPE I
    };
    ScriptedFtpServer server({script});
    FtpClient client;
    configure(client, server);
    client.Connect();
    EXPECT_TRUE(client.CanUseMLS());
    // Both OPTS replies are refusals, yet UTF-8 stays on, because FEAT listing UTF8 is enough.
    EXPECT_TRUE(client.UsesUtf8());
    EXPECT_EQ(client.SystemDescription(), QStringLiteral("UNIX Type: L8"));
    // The description is the greeting's text after its code ("220 ready" gives "ready"), not the
    // text of the HOST reply.
    EXPECT_EQ(client.ServerDescription(), QStringLiteral("ready"));
    // Parsed from "210 UTC offset -120", keeping the sign: -120 minutes.
    EXPECT_EQ(client.ServerUtcOffsetMinutes(), -120);
    client.Disconnect();
    server.finish();
    const Lines expected = {
        "HOST 127.0.0.1",  "USER jan", "PASS tajne", "FEAT",      "CLNT korekta 1.0", "OPTS UTF8 ON",
        "OPTS UTF-8 NLST", "TYPE I",   "SYST",       "SITE ZONE", "TYPE I",           "QUIT"};
    EXPECT_EQ(server.received()[0], expected);
}

TEST(FtpSession, GreetingForms) {
    const struct {
        const char* greeting;
        const char* description;
    } accepted[] = {
        {"120 Wait a moment\r\n220 Ready now", "Ready now"},
        // The last line of a multi-line reply is the code and a blank (or the code alone), strictly.
        {"220-Welcome\r\n220-still\r\n2200 not the end\r\n220\r\n", "Welcome"},
    };
    // A 1xx greeting is preliminary and the 220 after it counts, giving "Ready now"; in the
    // multi-line form "2200 not the end" does not close the reply, and the description is the
    // first line's text, "Welcome".
    for (const auto& a : accepted) {
        FtpScript script = loginScript();
        script[0].reply = a.greeting;
        // Only the greeting turn is replaced, so both greetings are followed by the usual login
        // lines and QUIT.
        const auto sent = sessionLines(
            {script}, [&](FtpClient& c) { EXPECT_EQ(c.ServerDescription(), QLatin1String(a.description)); });
        EXPECT_EQ(sent[0], (kLogin + Lines{"QUIT"}));
    }
    {
        // A 421 greeting raises FtpServiceNotAvailable carrying both code and text, leaves the
        // client disconnected and sends nothing, not even QUIT.
        ScriptedFtpServer server({{{.reply = "421 Too many users"}}});
        FtpClient client;
        configure(client, server);
        try {
            client.Connect();
            FAIL();
        } catch (const FtpServiceNotAvailable& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Too many users"));
            EXPECT_EQ(e.code(), 421);
        }
        EXPECT_FALSE(client.Connected());
        server.finish();
        EXPECT_TRUE(server.received()[0].empty()); // no QUIT
    }
    {
        // A 500 greeting also fails with the bare reply text and likewise sends nothing.
        ScriptedFtpServer server({{{.reply = "500 Go away"}}});
        FtpClient client;
        configure(client, server);
        EXPECT_EQ(errorOf([&] { client.Connect(); }), QStringLiteral("Go away"));
        server.finish();
        EXPECT_TRUE(server.received()[0].empty());
    }
}

TEST(FtpSession, HostDroppedMeansASecondConnectWithoutHost) {
    // Three ways HOST can end the first connection: a plain close, a reset, and a 500 reply
    // followed by a close; each makes the client reconnect and log in without HOST.
    for (const FtpTurn& drop :
         {FtpTurn{.close = true}, FtpTurn{.reset = true}, FtpTurn{.reply = "500 HOST not understood", .close = true}}) {
        FtpScript second = loginScript();
        // Index 1 is the HOST reply turn, so this script answers the greeting, then USER, PASS and
        // the rest.
        second.erase(second.begin() + 1); // no HOST turn
        const auto sent =
            sessionLines({{{.reply = "220 ready"}, drop}, second}, [](FtpClient& c) { EXPECT_TRUE(c.Connected()); });
        // The first connection carries only HOST; the second carries kLogin without its first
        // line, then QUIT.
        EXPECT_EQ(sent[0], Lines{"HOST 127.0.0.1"});
        EXPECT_EQ(sent[1], (Lines(kLogin.begin() + 1, kLogin.end()) + Lines{"QUIT"}));
    }
    // A refused HOST on a connection that stays open is ignored.
    FtpScript script = loginScript();
    script[1].reply = "502 HOST not implemented";
    EXPECT_EQ(sessionLines({script})[0], (kLogin + Lines{"QUIT"}));
}

TEST(FtpSession, LoginReplies) {
    {
        FtpScript script = loginScript();
        // A 230 answer to USER means no password is needed: PASS is skipped, so its turn at index
        // 3 is removed and the expected lines have no PASS.
        script[2].reply = "230 No password needed";
        script.erase(script.begin() + 3);
        EXPECT_EQ(sessionLines({script})[0],
                  (Lines{"HOST 127.0.0.1", "USER jan", "FEAT", "TYPE I", "SYST", "TYPE I", "QUIT"}));
    }
    // Each row replaces the reply at `turn` (2 is USER, 3 is PASS, 5 is the first TYPE I) with a
    // refusal, and the script is cut right after it.
    const struct {
        std::size_t turn;
        const char* reply;
        const char* error;
    } refusals[] = {
        {2, "530 Unknown user", "Unknown user"},
        {3, "530 Login incorrect.", "Login incorrect."},
        {3, "332 Need account for login.", "Need account for login."},
        {5, "504 Type not supported", "Type not supported"},
    };
    for (const auto& r : refusals) {
        FtpScript script = loginScript();
        script[r.turn].reply = r.reply;
        script.resize(r.turn + 1);
        ScriptedFtpServer server({script});
        FtpClient client;
        configure(client, server);
        // The error is the reply text without its code; 332 is treated as a failed login just like
        // the 530s.
        EXPECT_EQ(errorOf([&] { client.Connect(); }), QLatin1String(r.error));
        EXPECT_FALSE(client.Connected());
        server.finish();
        // A failure after the greeting still says goodbye.
        EXPECT_EQ(server.received()[0].back(), "QUIT") << r.reply;
    }
}

TEST(FtpSession, NoFeaturesMeansNoOptionalCommandsAndListUsesList) {
    FtpScript script = loginScript();
    // FEAT refused with 500: login still sends the same seven lines, but no optional command
    // follows and the capability list stays empty.
    script[4].reply = "500 FEAT not understood";
    // Turns for one LIST: TYPE A, PASV, a 150 with an empty data transfer and a final 226, then
    // TYPE I.
    script = script +
             FtpScript{
                 {.reply = "200 Type A"},
                 pasv(),
                 {.reply = "150 Here it comes", .data = FtpTurn::Data::Send, .dataBytes = "", .afterData = "226 Done"},
                 {.reply = "200 Type I"},
             };
    ScriptedFtpServer server({script});
    FtpClient client;
    configure(client, server);
    client.Connect();
    EXPECT_TRUE(client.Capabilities().isEmpty());
    EXPECT_FALSE(client.CanUseMLS());
    EXPECT_FALSE(client.UsesUtf8());
    client.List();
    EXPECT_TRUE(client.DirectoryListing().isEmpty());
    client.Disconnect();
    server.finish();
    EXPECT_EQ(server.received()[0], (kLogin + Lines{"TYPE A", "PASV", "LIST", "TYPE I", "QUIT"}));
}

TEST(FtpSession, PassiveDataGoesToTheControlPeer) {
    // Private and public PASV addresses alike: the data connection goes to the
    // server the control connection talks to, with the port of the reply.
    for (const std::string host : {"192,168,1,5", "8,8,8,8", "127,0,0,1"}) {
        // PRET is advertised, so "PRET RETR <path>" goes out before PASV; SIZE is advertised too,
        // but Get without an expected size sends no SIZE.
        FtpScript script =
            loginScript({"PRET", "SIZE"}) +
            FtpScript{
                {.reply = "200 PRET ok"},
                pasv(host),
                {.reply = "150 Opening", .data = FtpTurn::Data::Send, .dataBytes = "abc", .afterData = "226 Done"}};
        ScriptedFtpServer server({script});
        QTemporaryDir dir;
        const QString local = dir.filePath(QStringLiteral("CONC.xml"));
        FtpClient client;
        configure(client, server);
        client.Connect();
        client.Get(QStringLiteral("//Upgrade/Velmar/CONC.xml"), local, false, false);
        client.Disconnect();
        server.finish();
        // The three bytes arrive for every PASV host, so the data connection went to the loopback
        // control peer whatever host the reply named.
        EXPECT_EQ(readFile(local), QByteArray("abc")) << host;
        EXPECT_EQ(server.received()[0], (kLogin + Lines{"PRET RETR //Upgrade/Velmar/CONC.xml", "PASV",
                                                        "RETR //Upgrade/Velmar/CONC.xml", "QUIT"}));
    }
}

TEST(FtpSession, Size) {
    // SIZE replies and results: -1 for refusals (550, 500) and for replies without a usable
    // number; "213 1234" gives 1234 and "213 File 77" gives 77, but "213 File status 77" gives -1.
    const struct {
        const char* reply;
        std::int64_t size;
    } cases[] = {{"550 No such file", -1},   {"213 1234", 1234}, {"213 File 77", 77},
                 {"213 File status 77", -1}, {"213 huge", -1},   {"500 SIZE not understood", -1}};
    for (const auto& c : cases) {
        ScriptedFtpServer server({loginScript() + FtpScript{{.reply = c.reply}}});
        FtpClient client;
        configure(client, server);
        client.Connect();
        EXPECT_EQ(client.Size(QStringLiteral("//Upgrade/Velmar/Prod.exe")), c.size) << c.reply;
        client.Disconnect();
        server.finish();
        // Index 7 is the first line after the seven login lines.
        EXPECT_EQ(server.received()[0][7], "SIZE //Upgrade/Velmar/Prod.exe");
    }
}

TEST(FtpSession, DownloadReplies) {
    QTemporaryDir dir;
    {
        // 450: no error, an empty local file, nothing more read.
        ScriptedFtpServer server({loginScript() + FtpScript{pasv(), {.reply = "450 Busy"}}});
        FtpClient client;
        configure(client, server);
        client.Connect();
        const QString local = dir.filePath(QStringLiteral("a.exe"));
        client.Get(QStringLiteral("//a.exe"), local, false, false);
        // After a 450 to RETR, Get returns normally and an empty local file is left in place.
        EXPECT_TRUE(QFile::exists(local));
        EXPECT_EQ(readFile(local), QByteArray());
        client.Disconnect();
    }
    {
        // A final 426 raises, and the bytes received go with the partial file.
        ScriptedFtpServer server(
            {loginScript() + FtpScript{pasv(),
                                       {.reply = "150 Sending",
                                        .data = FtpTurn::Data::Send,
                                        .dataBytes = std::string(100000, 'q'),
                                        .afterData = "426 Connection closed; transfer aborted."}}});
        FtpClient client;
        configure(client, server);
        client.Connect();
        const QString local = dir.filePath(QStringLiteral("b.exe"));
        std::vector<std::int64_t> work;
        int begins = 0;
        int ends = 0;
        // No expected size is passed to Get, so OnWorkBegin reports wmRead with a total of 0.
        client.OnWorkBegin = [&](TWorkMode m, std::int64_t total) {
            EXPECT_EQ(m, TWorkMode::wmRead);
            EXPECT_EQ(total, 0);
            ++begins;
        };
        // OnWork receives cumulative byte counts, which is why the list must be sorted and end at
        // 100000.
        client.OnWork = [&](TWorkMode, std::int64_t count) { work.push_back(count); };
        client.OnWorkEnd = [&](TWorkMode) { ++ends; };
        try {
            client.Get(QStringLiteral("//b.exe"), local, false, false);
            FAIL();
        } catch (const FtpReplyError& e) {
            EXPECT_EQ(e.code(), 426);
            EXPECT_EQ(e.message(), QStringLiteral("Connection closed; transfer aborted."));
        }
        // After the final 426 the partial file is gone, even though its 100000 bytes were counted;
        // OnWorkBegin and OnWorkEnd still ran once each.
        EXPECT_FALSE(QFile::exists(local));
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(ends, 1);
        ASSERT_FALSE(work.empty());
        EXPECT_EQ(work.back(), 100000);
        EXPECT_TRUE(std::is_sorted(work.begin(), work.end()));
        // An existing file is refused before anything is sent.
        test::writeFile(local, "mine");
        EXPECT_EQ(errorOf([&] { client.Get(QStringLiteral("//b.exe"), local, false, false); }),
                  QStringLiteral("Destination file already exists."));
        EXPECT_EQ(readFile(local), QByteArray("mine"));
        client.Disconnect();
        server.finish();
        // PASV and RETR appear once: the second Get is refused locally before anything is sent.
        EXPECT_EQ(server.received()[0], (kLogin + Lines{"PASV", "RETR //b.exe", "QUIT"}));
    }
}

TEST(FtpSession, UploadCountsTheLocalFile) {
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("Prod.cab"));
    QFile f(local);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(70000, 'u'));
    f.close();
    // Data::Receive makes the server read the data connection; what it reads is checked through
    // receivedData().
    ScriptedFtpServer server({loginScript() + FtpScript{pasv(),
                                                        {.reply = "150 Ok to send data.",
                                                         .data = FtpTurn::Data::Receive,
                                                         .afterData = "226 Transfer complete."}}});
    FtpClient client;
    configure(client, server);
    std::int64_t total = -1;
    std::vector<std::int64_t> work;
    // For an upload, OnWorkBegin reports wmWrite and the local file's size as the total.
    client.OnWorkBegin = [&](TWorkMode m, std::int64_t t) {
        EXPECT_EQ(m, TWorkMode::wmWrite);
        total = t;
    };
    client.OnWork = [&](TWorkMode, std::int64_t count) { work.push_back(count); };
    client.Connect();
    client.Put(local, QStringLiteral("//Upgrade/Prod.cab"), false, -1);
    client.Disconnect();
    server.finish();
    EXPECT_EQ(server.receivedData(), std::string(70000, 'u'));
    EXPECT_EQ(total, 70000);
    // 70000 bytes go out as two full 32768-byte blocks and a 4464-byte remainder, hence the
    // cumulative counts 32768, 65536, 70000.
    EXPECT_EQ(work, (std::vector<std::int64_t>{32768, 65536, 70000}));
    EXPECT_EQ(server.received()[0], (kLogin + Lines{"PASV", "STOR //Upgrade/Prod.cab", "QUIT"}));
    // A local file that cannot be opened fails before anything is sent.
    ScriptedFtpServer second({loginScript()});
    FtpClient other;
    configure(other, second);
    other.Connect();
    // Only the start of the message is checked, because the temporary path follows it.
    EXPECT_TRUE(errorOf([&] {
                    other.Put(dir.filePath(QStringLiteral("none.cab")), QStringLiteral("//x"), false, -1);
                }).startsWith(QStringLiteral("Cannot open file \"")));
    other.Disconnect();
    second.finish();
    EXPECT_EQ(second.received()[0], (kLogin + Lines{"QUIT"}));
}

TEST(FtpSession, Listings) {
    // Each MLSD line is facts, a blank, then the name: cdir and pdir come out as "." and ".."
    // directories, type=dir as a directory, size=12 as Size, and names may contain blanks.
    const std::string mlsd = "type=cdir;modify=20210516083005; .\r\ntype=pdir; ..\r\ntype=file;size=12; Prod.exe\r\n"
                             "type=dir; Stare wersje\r\ntype=file;charset=ISO-8859-1; caf\xE9.txt\r\n"
                             "type=file; \xC5\x81\xC3\xB3\x64\xC5\xBA.cab\r\n";
    ScriptedFtpServer server(
        {loginScript({"MLSD", "SIZE"}) +
         FtpScript{{.reply = "250 CWD ok"},
                   pasv(),
                   {.reply = "150 Listing", .data = FtpTurn::Data::Send, .dataBytes = mlsd, .afterData = "226 Done"}}});
    FtpClient client;
    configure(client, server);
    client.Connect();
    // ChangeDir sends the path unchanged, trailing slash included.
    client.ChangeDir(QStringLiteral("//Upgrade/"));
    client.List();
    QStringList names;
    for (const FtpListItem& item : client.DirectoryListing()) {
        names << item.FileName + (item.ItemType == DirItemType::ditDirectory ? QStringLiteral("/") : QString());
    }
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("./"), QStringLiteral("../"), QStringLiteral("Prod.exe"),
                           QStringLiteral("Stare wersje/"), QStringLiteral("café.txt"), QStringLiteral("Łódź.cab")}));
    EXPECT_EQ(client.DirectoryListing()[2].Size, 12);
    client.Disconnect();
    server.finish();
    EXPECT_EQ(server.received()[0], (kLogin + Lines{"CWD //Upgrade/", "PASV", "MLSD", "QUIT"}));
}

TEST(FtpListing, ListForms) {
    // Seven raw lines in Unix ls and DOS forms give six items, because the "total 12" line yields
    // none.
    const QList<FtpListItem> items = parseList(
        {QStringLiteral("total 12"), QStringLiteral("drwxr-xr-x    2 1000     1000         4096 Dec 12 13:00 Velmar"),
         QStringLiteral("-rw-r--r--   1 ftp      ftp       1048576 May 16  2021 Prod.exe"),
         QStringLiteral("-rw-r--r--   1 owner 5 Jan  1 00:00 file with  blanks.txt"),
         QStringLiteral("lrwxrwxrwx   1 root root 7 Dec 12 13:00 link -> target"),
         QStringLiteral("12-12-26  01:00PM       <DIR>          Upgrade"),
         QStringLiteral("05-16-2021  08:30AM              1234 CONC.xml")});
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[0].FileName, QStringLiteral("Velmar"));
    EXPECT_EQ(items[0].ItemType, DirItemType::ditDirectory);
    EXPECT_EQ(items[1].FileName, QStringLiteral("Prod.exe"));
    EXPECT_EQ(items[1].Size, 1048576);
    // Runs of blanks inside a name are kept as they are.
    EXPECT_EQ(items[2].FileName, QStringLiteral("file with  blanks.txt"));
    // A symlink's name ends before " -> ", and the target is dropped.
    EXPECT_EQ(items[3].FileName, QStringLiteral("link"));
    // In the DOS form, <DIR> in place of a size marks a directory.
    EXPECT_EQ(items[4].FileName, QStringLiteral("Upgrade"));
    EXPECT_EQ(items[4].ItemType, DirItemType::ditDirectory);
    EXPECT_EQ(items[5].Size, 1234);
    EXPECT_TRUE(parseList({}).isEmpty());
    // A bare name matches no listing form and raises Error.
    EXPECT_THROW(parseList({QStringLiteral("Prod.exe")}), Error);
    // For this line the raised message says no parsers are registered.
    EXPECT_EQ(errorOf([] { parseList({QStringLiteral("+i8388621.29609,m824255902,/,\tdev")}); }),
              QStringLiteral("No FTP list parsers have been registered."));
}

TEST(FtpSession, CommandReplies) {
    // One reply per command below: 550 to the first CWD, 257 to MKD, 521 to the second MKD, 421 to
    // the last CWD.
    ScriptedFtpServer server({loginScript() + FtpScript{{.reply = "550 No such folder"},
                                                        {.reply = "257 \"//Upgrade/X\" created"},
                                                        {.reply = "521 Exists"},
                                                        {.reply = "421 Service closing"}}});
    FtpClient client;
    configure(client, server);
    client.Connect();
    EXPECT_EQ(errorOf([&] { client.ChangeDir(QStringLiteral("//Upgrade/X")); }), QStringLiteral("No such folder"));
    client.MakeDir(QStringLiteral("//Upgrade/X"));
    EXPECT_EQ(errorOf([&] { client.MakeDir(QStringLiteral("//Upgrade/X")); }), QStringLiteral("Exists"));
    EXPECT_TRUE(client.Connected()); // a refused command leaves the session usable
    // A 421 raises FtpServiceNotAvailable and closes the session, so Connected() turns false and
    // the later Disconnect sends no QUIT.
    try {
        client.ChangeDir(QStringLiteral("//Upgrade/X"));
        FAIL();
    } catch (const FtpServiceNotAvailable& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Service closing"));
    }
    EXPECT_FALSE(client.Connected());
    client.Disconnect();
    server.finish();
    EXPECT_EQ(server.received()[0].back(), "CWD //Upgrade/X"); // no QUIT after 421
}

TEST(FtpSession, DisconnectAfterTheServerWentAway) {
    FtpScript script = loginScript();
    // The server closes right after the last login reply.
    script.back().close = true;
    ScriptedFtpServer server({script});
    FtpClient client;
    configure(client, server);
    client.Connect();
    // finish() runs before Disconnect, so the control connection is already gone when Disconnect
    // runs.
    server.finish();
    client.Disconnect(); // sends nothing, raises nothing
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(server.received()[0], kLogin);
    // From then on commands fail with "Not connected." instead of writing to a socket.
    EXPECT_EQ(errorOf([&] { client.ChangeDir(QStringLiteral("//")); }), QStringLiteral("Not connected."));
}

TEST(FtpSession, StatesAndSettings) {
    FtpClient client;
    // A client with no Host fails Connect with this message.
    EXPECT_EQ(errorOf([&] { client.Connect(); }), QStringLiteral("A Host is required"));
    ScriptedFtpServer server({loginScript()});
    configure(client, server);
    client.Connect();
    // A second Connect on a live session is refused and the session stays usable.
    EXPECT_EQ(errorOf([&] { client.Connect(); }), QStringLiteral("Already connected."));
    client.Disconnect();
    // A second Disconnect finds no session and does nothing visible.
    client.Disconnect();
    server.finish();
}

TEST(FtpSession, SocketErrors) {
    FtpClient client;
    client.Host = QStringLiteral("127.0.0.1");
    ScriptedFtpServer closed({});
    client.Port = closed.port();
    closed.finish(); // nobody accepts any more, but the port may still listen: use a fresh one
    // Nothing listens on loopback port 1, so the connect is refused; the message gives the socket
    // error number, then CRLF, then the text.
    client.Port = 1; // nothing listens on port 1
    const QString refused = errorOf([&] { client.Connect(); });
    EXPECT_EQ(refused, QStringLiteral("Socket Error # 10061\r\nConnection refused."));
}

// --- mended faults -------------------------------------------------------------

TEST(FtpSafety, ReplyBounds) {
    {
        // A single 70 KiB greeting line is more than the client accepts, so Connect fails with
        // "Reply too long.".
        ScriptedFtpServer server({{{.reply = "220 " + std::string(70 * 1024, 'x') + "\r\n"}}});
        FtpClient client;
        configure(client, server);
        EXPECT_EQ(errorOf([&] { client.Connect(); }), QStringLiteral("Reply too long."));
    }
    {
        // A multi-line greeting made of 10005 short continuation lines is refused the same way, so
        // the number of lines is bounded as well as the length of one line.
        std::string endless = "220-Welcome\r\n";
        for (int i = 0; i < 10005; ++i) {
            endless += "line\r\n";
        }
        endless += "220 End";
        ScriptedFtpServer server({{{.reply = endless}}});
        FtpClient client;
        configure(client, server);
        EXPECT_EQ(errorOf([&] { client.Connect(); }), QStringLiteral("Reply too long."));
    }
}

TEST(FtpSafety, StalledServerTimesOut) {
    FtpScript script = loginScript();
    // The last login turn sends nothing and keeps the connection open, so only TimeLimitMs can end
    // the wait.
    script.back().stall = true;
    script.back().reply = "";
    ScriptedFtpServer server({script});
    FtpClient client;
    configure(client, server);
    // 300 ms keeps the test short; the timed-out Connect leaves the client disconnected.
    client.TimeLimitMs = 300;
    EXPECT_EQ(errorOf([&] { client.Connect(); }), QStringLiteral("Socket Error # 10060\r\nConnection timed out."));
    EXPECT_FALSE(client.Connected());
}

TEST(FtpSafety, LineBreaksInPathsAreRefusedBeforeSending) {
    QTemporaryDir dir;
    ScriptedFtpServer server({loginScript()});
    FtpClient client;
    configure(client, server);
    client.Connect();
    // A CR/LF inside a path would end the command line early and start a second command; every
    // command taking a path rejects it before writing anything.
    const QString evil = QStringLiteral("//x\r\nDELE //Upgrade/Velmar/CONC.xml");
    const QString message = QStringLiteral("Invalid character in path.");
    EXPECT_EQ(errorOf([&] { client.ChangeDir(evil); }), message);
    EXPECT_EQ(errorOf([&] { client.MakeDir(QStringLiteral("//a\nb")); }), message);
    EXPECT_EQ(errorOf([&] { client.Size(evil); }), message);
    EXPECT_EQ(errorOf([&] { client.Get(evil, dir.filePath(QStringLiteral("x")), false, false); }), message);
    // Get rejects the path before it creates the local file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x"))));
    // Put reports the path error although the local file does not exist, so the path is checked
    // before the local file is opened.
    EXPECT_EQ(errorOf([&] { client.Put(dir.filePath(QStringLiteral("x")), evil, false, -1); }), message);
    client.Disconnect();
    server.finish();
    EXPECT_EQ(server.received()[0], (kLogin + Lines{"QUIT"}));
    FtpClient other;
    other.Host = QStringLiteral("127.0.0.1");
    other.Username = QStringLiteral("jan\r\nSITE EXEC");
    // This client has no Port set, yet it still fails with the path message, so the username is
    // checked before any connection is made.
    EXPECT_EQ(errorOf([&] { other.Connect(); }), message);
}

TEST(FtpSafety, MalformedPasvReply) {
    // The fifth number, 300, cannot be a byte of a port; the error repeats the reply text after
    // its code.
    ScriptedFtpServer server({loginScript() + FtpScript{{.reply = "227 Entering Passive Mode (127,0,0,1,300,1)"}}});
    FtpClient client;
    configure(client, server);
    client.Connect();
    QTemporaryDir dir;
    EXPECT_EQ(errorOf([&] { client.Get(QStringLiteral("//a"), dir.filePath(QStringLiteral("a")), false, false); }),
              QStringLiteral("Malformed PASV reply: Entering Passive Mode (127,0,0,1,300,1)"));
    client.Disconnect();
}
