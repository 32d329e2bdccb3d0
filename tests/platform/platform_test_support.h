#pragma once

// Helpers of the platform tests, for both systems: temporary folders, UTF-8
// paths, a listening socket.

#include <chrono>
#include <filesystem>
#include <string>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace korekta::test {

namespace fs = std::filesystem;

// A path as the platform interfaces take it: UTF-8, native separators.
inline std::string utf8(const fs::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

// A fresh folder below the system's temporary folder, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        path_ = fs::temp_directory_path() /
                ("korekta-platform-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return utf8(path_ / fs::u8path(name)); }

private:
    fs::path path_;
};

// A TCP listener on 127.0.0.1 with a port of the system's choice.
class Listener {
public:
#if defined(_WIN32)
    using Socket = SOCKET;
    static constexpr Socket kNone = INVALID_SOCKET;
    static void closeSocket(Socket s) {
        ::closesocket(s);
    }
#else
    using Socket = int;
    static constexpr Socket kNone = -1;
    static void closeSocket(Socket s) {
        ::close(s);
    }
#endif
    Listener() {
#if defined(_WIN32)
        WSADATA data{};
        ::WSAStartup(MAKEWORD(2, 2), &data);
#endif
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 4);
        socklen_t length = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
        if (peer_ != kNone) {
            closeSocket(peer_);
        }
        closeSocket(listener_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::uint16_t port() const {
        return port_;
    }
    // Takes the waiting connection.
    void accept() {
        peer_ = ::accept(listener_, nullptr, nullptr);
    }
    void send(const std::string& bytes) {
        ::send(peer_, bytes.data(), int(bytes.size()), 0);
    }
    // Up to `length` bytes that the peer sent.
    std::string receive(std::size_t length) {
        std::string bytes(length, '\0');
        const auto n = ::recv(peer_, bytes.data(), int(length), 0);
        bytes.resize(n > 0 ? std::size_t(n) : 0);
        return bytes;
    }
    void closePeer() {
        closeSocket(peer_);
        peer_ = kNone;
    }

private:
    Socket listener_ = kNone;
    Socket peer_ = kNone;
    std::uint16_t port_ = 0;
};

} // namespace korekta::test
