/*
 * Winsock implementation of TcpSocket. connect makes a non-blocking socket and waits for the
 * connection with select, while read and write try the call first and only then wait with WSAPoll,
 * so data already there comes back at once. Errors pass on as Winsock numbers, with
 * sockerr::kTimedOut for a wait that ran out and sockerr::kNotSocket once the socket is closed.
 */
#include "platform/tcp_socket.h"

#include "platform/socket_error_text.h"
#include "platform/windows/winsock_init.h"

#include <windows.h>
#include <ws2tcpip.h>

namespace korekta::platform {
namespace {

int lastSocketError() {
    return ::WSAGetLastError();
}

// Waits for `events` on `s`; 1 ready, 0 timed out, -1 error.
int waitFor(SOCKET s, short events, int timeoutMs) {
    WSAPOLLFD p{};
    p.fd = s;
    p.events = events;
    const int rc = ::WSAPoll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    // Only an error or invalid-socket flag without the asked event counts as failure. A hang-up
    // alone reports ready, so the next recv can return 0 for the peer's close.
    if (rc > 0 && (p.revents & (POLLERR | POLLNVAL)) != 0 && (p.revents & events) == 0) {
        return -1;
    }
    return rc;
}

class WinsockTcpSocket final : public TcpSocket {
public:
    WinsockTcpSocket(SOCKET s, Ipv4 peer) : s_(s), peer_(peer) {}
    ~WinsockTcpSocket() override { close(); }
    WinsockTcpSocket(const WinsockTcpSocket&) = delete;
    WinsockTcpSocket& operator=(const WinsockTcpSocket&) = delete;

    bool waitReadable(int timeoutMs) override { return s_ != INVALID_SOCKET && waitFor(s_, POLLRDNORM, timeoutMs) > 0; }

    long read(char* buffer, std::size_t length, int timeoutMs, int& error) override {
        return whenReady(POLLRDNORM, timeoutMs, error, [&] { return ::recv(s_, buffer, clampedLength(length), 0); });
    }

    long write(const char* data, std::size_t length, int timeoutMs, int& error) override {
        return whenReady(POLLWRNORM, timeoutMs, error, [&] { return ::send(s_, data, clampedLength(length), 0); });
    }

    bool peerHasClosed() override {
        if (s_ == INVALID_SOCKET) {
            return true;
        }
        // With nothing to read now the peer has not closed; otherwise one byte is peeked and left
        // for the next read.
        if (waitFor(s_, POLLRDNORM, 0) == 0) {
            return false;
        }
        char c = 0;
        const int n = ::recv(s_, &c, 1, MSG_PEEK);
        // 0 is an orderly close, and any error other than would-block, such as a reset, also
        // counts as closed.
        return n == 0 || (n < 0 && lastSocketError() != WSAEWOULDBLOCK);
    }

    Ipv4 peerAddress() const override { return peer_; }

    void close() override {
        if (s_ != INVALID_SOCKET) {
            ::closesocket(s_);
            // Marking the socket invalid makes a second close and the destructor's do nothing, and
            // later reads and writes fail with kNotSocket.
            s_ = INVALID_SOCKET;
        }
    }

private:
    // Winsock counts in int: at most 1 GiB a call.
    static int clampedLength(std::size_t length) { return int(length > (1u << 30) ? (1u << 30) : length); }

    // Runs the non-blocking `call` until it moves something, waiting up to
    // `timeoutMs` for `event` whenever the connection has nothing or no room.
    template <class Call> long whenReady(short event, int timeoutMs, int& error, Call call) {
        if (s_ == INVALID_SOCKET) {
            error = sockerr::kNotSocket;
            return -1;
        }
        // The limit holds for each wait, not for the call as a whole.
        for (;;) {
            const int n = call();
            if (n >= 0) {
                return long(n);
            }
            if (lastSocketError() != WSAEWOULDBLOCK) {
                error = lastSocketError();
                return -1;
            }
            const int rc = waitFor(s_, event, timeoutMs);
            if (rc == 0) {
                error = sockerr::kTimedOut;
                return -1;
            }
            if (rc < 0) {
                // A failed poll may leave no socket error, and the connection is then reported as
                // reset.
                error = lastSocketError() != 0 ? lastSocketError() : sockerr::kConnectionReset;
                return -1;
            }
        }
    }

    SOCKET s_;
    Ipv4 peer_;
};

} // namespace

std::string unnamedSocketErrorText(int error) {
    return "Socket error " + std::to_string(error) + ".";
}

std::optional<Ipv4> resolveIpv4(const std::string& host, int& error) {
    if (!windows::winsockReady()) {
        error = sockerr::kNetworkUnreachable;
        return std::nullopt;
    }
    in_addr literal{};
    if (::inet_pton(AF_INET, host.c_str(), &literal) == 1) {
        // A dotted address is taken as it is, with no name lookup.
        return ntohl(literal.s_addr);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    // An empty name is not looked up and counts as not found.
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
        error = sockerr::kHostNotFound;
        return std::nullopt;
    }
    // Only the first address returned is used.
    const Ipv4 address = ntohl(reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(result);
    return address;
}

std::unique_ptr<TcpSocket> TcpSocket::connect(Ipv4 address, std::uint16_t port, int timeoutMs, int& error,
                                              Traffic traffic) {
    if (!windows::winsockReady()) {
        error = sockerr::kNetworkUnreachable;
        return nullptr;
    }
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        error = lastSocketError();
        return nullptr;
    }
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    if (traffic == Traffic::Interactive) {
        const BOOL one = TRUE;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    // A connect that completes at once skips the wait below.
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (lastSocketError() != WSAEWOULDBLOCK) {
            error = lastSocketError();
            ::closesocket(s);
            return nullptr;
        }
        // Done when writable; a refusal shows as an error on the socket.
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        // 2500 ms gives 2 s and 500000 µs, and a negative limit passes no timeval, so select waits
        // without end.
        timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        const int rc = ::select(0, nullptr, &writable, &failed, timeoutMs < 0 ? nullptr : &limit);
        int soError = 0;
        int soLength = sizeof soError;
        if (rc > 0) {
            ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &soLength);
        }
        if (rc <= 0 || soError != 0 || FD_ISSET(s, &failed)) {
            // A failed connection shows in the except set with its error in SO_ERROR. When there
            // is no such error, as after select itself fails, the result is kConnectionRefused.
            error = rc == 0 ? sockerr::kTimedOut : (soError != 0 ? soError : sockerr::kConnectionRefused);
            ::closesocket(s);
            return nullptr;
        }
    }
    error = 0;
    return std::make_unique<WinsockTcpSocket>(s, address);
}

} // namespace korekta::platform
