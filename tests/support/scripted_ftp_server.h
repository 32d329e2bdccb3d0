#pragma once

// A scripted FTP server for protocol corner cases: it plays a list of
// replies (and data) per connection and records every line the client sent.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korekta::test {

struct FtpTurn {
    // What the server does after reading one command line (the first turn of
    // a connection, the greeting, reads nothing).
    std::string reply; // sent as it stands; "\r\n" is added when missing
    // PASV: opens a listener and answers "227 Entering Passive Mode (HOST,p1,p2)"
    // with `pasvHost` and the listener's real port, then accepts the client.
    bool pasv = false;
    std::string pasvHost = "127,0,0,1";
    enum class Data { None, Send, Receive } data = Data::None;
    std::string dataBytes; // for Send
    std::string afterData; // reply sent once the data connection is closed
    bool close = false;    // close the control connection after the reply
    bool reset = false;    // reset it instead (no reply)
    bool stall = false;    // send the reply, then nothing until the client gives up
    // Instead of `reply`: writes what it likes to the control connection (a
    // flood, a trickle, a late answer) and returns when done or when the
    // client has gone.
    std::function<void(int socket)> raw;
    // Instead of sending `dataBytes` or receiving: acts on the data connection.
    std::function<void(int socket)> rawData;
};

// Raw behaviours, bounded so that a client that never gives up cannot hold a
// test for ever: each ends after `forMs` or when the client has gone.
// `bytes` again and again, `everyMs` apart.
std::function<void(int)> repeatBytes(std::string bytes, int everyMs, int forMs = 20000);
// `bytes` one byte at a time, `everyMs` apart.
std::function<void(int)> trickleBytes(std::string bytes, int everyMs);
// Nothing for `waitMs`, then `bytes`.
std::function<void(int)> lateBytes(std::string bytes, int waitMs);
// Sends everything; false once the client has gone.
bool sendRaw(int socket, const std::string& bytes);

using FtpScript = std::vector<FtpTurn>;

// One script followed by another.
inline FtpScript operator+(FtpScript a, const FtpScript& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ScriptedFtpServer {
public:
    // One script per expected connection, in order.
    explicit ScriptedFtpServer(std::vector<FtpScript> connections);
    ~ScriptedFtpServer();
    ScriptedFtpServer(const ScriptedFtpServer&) = delete;
    ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // Lines the client sent on each connection, without CR LF.
    std::vector<std::vector<std::string>> received() const;
    // Bytes the client sent on data connections.
    std::string receivedData() const;
    // Waits until the server has finished all connections (up to a few seconds).
    void finish();

private:
    void run();
    void serve(int control, const FtpScript& script, std::size_t index);

    std::vector<FtpScript> connections_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::vector<std::string>> received_;
    std::string receivedData_;
    bool stop_ = false;
};

// The replies of a plain login: greeting, HOST, USER, PASS, FEAT with the
// given feature lines, TYPE I, SYST, TYPE I.
FtpScript loginScript(const std::vector<std::string>& features = {"SIZE"});

// What a client with host 127.0.0.1, user "jan" and password "tajne" sends
// during the login of loginScript().
inline const std::vector<std::string> kLoginLines = {"HOST 127.0.0.1", "USER jan", "PASS tajne", "FEAT",
                                                     "TYPE I",         "SYST",     "TYPE I"};

} // namespace korekta::test
