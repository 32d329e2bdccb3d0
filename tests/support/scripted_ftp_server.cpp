/*
 * Runs a fake FTP server on a background thread that plays one script of turns per accepted
 * connection, in order, and logs the client's lines and uploaded bytes under a mutex. The
 * constructor opens the loopback listener, sizes `received_` to one list per script and starts
 * `run()`, which accepts connections in turn and hands each to `serve()`. `serve()` reads one
 * command line before every turn but the first and acts on that turn's fields; after the script it
 * answers 221 to QUIT and 500 to anything else. The destructor joins the thread before closing the
 * listener. `received()` and `receivedData()` return copies, so tests may read them while the
 * thread runs.
 */
#include "support/scripted_ftp_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace korekta::test {
namespace {

// Every wait for the client (accept, command line, data) gives up after this long, so a silent
// client ends its connection instead of blocking the thread forever.
constexpr int kWaitMs = 10000;

// The zeroed address leaves the port at 0 so the kernel picks one; `getsockname` reads the chosen
// port back into `port`.
int listenOnLoopback(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

bool readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    // True when poll reports any event in time; a hang-up counts too, and the following recv then
    // returns 0, which the callers treat as closed.
    return ::poll(&p, 1, timeoutMs) > 0;
}

int acceptWithin(int listener, int timeoutMs) {
    return readable(listener, timeoutMs) ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
}

void sendAll(int fd, const std::string& text) {
    sendRaw(fd, text);
}

// Whether the peer has closed or reset the connection.
bool peerGone(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) {
        return false;
    }
    char c = 0;
    // Peeking leaves the byte in place for `readLine`: pending data gives 1, an orderly close 0,
    // and a reset -1.
    return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

void sendReply(int fd, std::string reply) {
    // An empty text sends nothing, so a turn with no `afterData` sends only its first reply.
    if (reply.empty()) {
        return;
    }
    // For example, "230 Logged in" gains CR LF, while a FEAT text ending "211 End" gets CR LF only
    // after its last line, since its inner lines already carry it.
    if (reply.size() < 2 || reply.compare(reply.size() - 2, 2, "\r\n") != 0) {
        reply += "\r\n";
    }
    sendAll(fd, reply);
}

// Reads one line (without CR LF); false when the client closed or went quiet.
bool readLine(int fd, std::string& pending, std::string& line) {
    // `pending` keeps the bytes left over between calls: from "USER jan\r\nPASS" this returns
    // "USER jan" and keeps "PASS" for the next call.
    for (;;) {
        const std::size_t lf = pending.find('\n');
        if (lf != std::string::npos) {
            line = pending.substr(0, lf);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            pending.erase(0, lf + 1);
            return true;
        }
        if (!readable(fd, kWaitMs)) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

bool sendRaw(int socket, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // `MSG_NOSIGNAL` turns a send to a closed peer into an error instead of a SIGPIPE that
        // would end the test process; a partial send is resumed from `done`.
        const ssize_t n = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::function<void(int)> repeatBytes(std::string bytes, int everyMs, int forMs) {
    // The loop ends at whichever comes first: time up, client gone, or a failed send; `everyMs` 0
    // sends back to back.
    return [bytes = std::move(bytes), everyMs, forMs](int socket) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(forMs);
        while (std::chrono::steady_clock::now() < end && !peerGone(socket) && sendRaw(socket, bytes)) {
            if (everyMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
            }
        }
    };
}

std::function<void(int)> trickleBytes(std::string bytes, int everyMs) {
    // There is no overall limit here, so the length bounds the time: 20 bytes at 100 ms take about
    // 2 s.
    return [bytes = std::move(bytes), everyMs](int socket) {
        for (const char c : bytes) {
            if (peerGone(socket) || !sendRaw(socket, std::string(1, c))) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
        }
    };
}

std::function<void(int)> lateBytes(std::string bytes, int waitMs) {
    // Sleeps without watching the client, then sends once.
    return [bytes = std::move(bytes), waitMs](int socket) {
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        sendRaw(socket, bytes);
    };
}

FtpScript loginScript(const std::vector<std::string>& features) {
    // With the default {"SIZE"} the FEAT reply is "211-Features:\r\n SIZE\r\n211 End"; the replies
    // follow the order of `kLoginLines` after the greeting.
    std::string feat = "211-Features:\r\n";
    for (const std::string& f : features) {
        feat += " " + f + "\r\n";
    }
    feat += "211 End";
    return {
        {.reply = "220 Scripted server ready"},
        {.reply = "220 Host accepted"},
        {.reply = "331 Password required"},
        {.reply = "230 Logged in"},
        {.reply = feat},
        {.reply = "200 Type set to I"},
        {.reply = "215 UNIX Type: L8"},
        {.reply = "200 Type set to I"},
    };
}

ScriptedFtpServer::ScriptedFtpServer(std::vector<FtpScript> connections) : connections_(std::move(connections)) {
    // The listener and the size of `received_` are set before the thread starts, since `serve`
    // indexes `received_` by connection without resizing it.
    listener_ = listenOnLoopback(port_);
    received_.resize(connections_.size());
    thread_ = std::thread([this] { run(); });
}

ScriptedFtpServer::~ScriptedFtpServer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // The join waits until the thread has played every script or a 10 s wait has run out; only
    // then is the listener closed.
    finish();
    ::close(listener_);
}

void ScriptedFtpServer::finish() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::vector<std::vector<std::string>> ScriptedFtpServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::string ScriptedFtpServer::receivedData() const {
    std::lock_guard lock(mutex_);
    return receivedData_;
}

void ScriptedFtpServer::run() {
    for (std::size_t i = 0; i < connections_.size(); ++i) {
        const int control = acceptWithin(listener_, kWaitMs);
        // If no client connects in time, the remaining scripts are never played and their entries
        // in `received_` stay empty.
        if (control < 0) {
            return;
        }
        serve(control, connections_[i], i);
    }
}

void ScriptedFtpServer::serve(int control, const FtpScript& script, std::size_t index) {
    std::string pending;
    int dataListener = -1;
    // Holds the data connection accepted by a PASV turn until a later turn uses and closes it.
    int data = -1;
    const auto record = [&](const std::string& line) {
        std::lock_guard lock(mutex_);
        received_[index].push_back(line);
    };
    bool open = true;
    for (std::size_t t = 0; t < script.size() && open; ++t) {
        const FtpTurn& turn = script[t];
        // The greeting turn reads nothing; each later turn first needs one command line, which is
        // recorded before the turn acts.
        if (t > 0) {
            std::string line;
            if (!readLine(control, pending, line)) {
                open = false;
                break;
            }
            record(line);
        }
        // `SO_LINGER` with a zero timeout makes the final close send a reset instead of an orderly
        // close, and no reply is sent.
        if (turn.reset) {
            const linger hard{1, 0};
            ::setsockopt(control, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            open = false;
            break;
        }
        if (turn.pasv) {
            std::uint16_t dataPort = 0;
            dataListener = listenOnLoopback(dataPort);
            // The port is sent as two bytes: 40000 becomes "156,64", since 156 × 256 + 64 = 40000.
            // Accept then waits up to 10 s, and `continue` skips the rest of the turn.
            sendReply(control, "227 Entering Passive Mode (" + turn.pasvHost + "," + std::to_string(dataPort / 256) +
                                   "," + std::to_string(dataPort % 256) + ")");
            data = acceptWithin(dataListener, kWaitMs);
            ::close(dataListener);
            dataListener = -1;
            continue;
        }
        if (turn.raw) {
            turn.raw(control);
        } else {
            sendReply(control, turn.reply);
        }
        // A transfer needs a data connection from an earlier PASV turn, otherwise only the replies
        // are sent; closing the data socket before `afterData` marks the end of the transfer.
        if (turn.rawData && data >= 0) {
            turn.rawData(data);
            ::close(data);
            data = -1;
        } else if (turn.data == FtpTurn::Data::Send && data >= 0) {
            sendAll(data, turn.dataBytes);
            ::close(data);
            data = -1;
        } else if (turn.data == FtpTurn::Data::Receive && data >= 0) {
            std::string bytes;
            char buffer[65536];
            // Reads until the client closes the data connection or is quiet for 10 s.
            while (readable(data, kWaitMs)) {
                const ssize_t n = ::recv(data, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    break;
                }
                bytes.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(data);
            data = -1;
            std::lock_guard lock(mutex_);
            receivedData_ += bytes;
        }
        sendReply(control, turn.afterData);
        // The stall loop records lines without answering them until the client leaves or is quiet
        // for 10 s; `open` then becomes false, so the loop after the script is skipped.
        if (turn.stall) {
            // Say nothing more; keep the connection until the client leaves.
            char c = 0;
            while (readable(control, kWaitMs) && ::recv(control, &c, 1, MSG_PEEK) > 0) {
                std::string line;
                if (!readLine(control, pending, line)) {
                    break;
                }
                record(line);
            }
            open = false;
        }
        if (turn.close) {
            open = false;
        }
    }
    // After the script: record what else arrives, answering QUIT.
    std::string line;
    // Runs only while the connection is still open after the script; QUIT gets 221 and ends it,
    // any other line gets 500 and the loop goes on.
    while (open && readLine(control, pending, line)) {
        record(line);
        sendReply(control, line == "QUIT" ? "221 Goodbye" : "500 Not scripted");
        open = line != "QUIT";
    }
    if (data >= 0) {
        ::close(data);
    }
    ::close(control);
}

} // namespace korekta::test
