/*
 * A POSIX TCP client. The socket is non-blocking from creation and every wait goes through poll.
 * errno values are mapped onto the sockerr numbers so callers see one set of codes. Any errno
 * without a mapping is shifted by 10000, and unnamedSocketErrorText turns such a number back into
 * the system's text.
 */
#include "platform/tcp_socket.h"

#include "platform/socket_error_text.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korekta::platform {
namespace {

// A known errno maps to its sockerr constant, such as ECONNREFUSED to kConnectionRefused. Any
// other errno e becomes 10000 + e, so errno 13 gives 10013.
int toWinsock(int e) {
    switch (e) {
    case ECONNREFUSED:
        return sockerr::kConnectionRefused;
    case ETIMEDOUT:
        return sockerr::kTimedOut;
    case ECONNRESET:
        return sockerr::kConnectionReset;
    case ECONNABORTED:
    case EPIPE:
        return sockerr::kConnectionAborted;
    case ENETUNREACH:
    case ENETDOWN:
        return sockerr::kNetworkUnreachable;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return sockerr::kHostUnreachable;
    case EBADF:
    case ENOTSOCK:
        return sockerr::kNotSocket;
    default:
        return 10000 + e;
    }
}

// Waits for `events` on `fd`; 1 ready, 0 timed out, -1 error (errno set).
int waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        // A negative timeout waits without limit. An interrupted poll is retried with the full
        // timeout again, not the time that remains.
        const int rc = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (rc < 0 && errno == EINTR) {
            continue;
        }
        return rc;
    }
}

class PosixTcpSocket final : public TcpSocket {
public:
    PosixTcpSocket(int fd, Ipv4 peer) : fd_(fd), peer_(peer) {}
    ~PosixTcpSocket() override { close(); }
    PosixTcpSocket(const PosixTcpSocket&) = delete;
    PosixTcpSocket& operator=(const PosixTcpSocket&) = delete;

    // A closed socket is never readable.
    bool waitReadable(int timeoutMs) override { return fd_ >= 0 && waitFor(fd_, POLLIN, timeoutMs) > 0; }

    // Returns as soon as any bytes arrive, which may be fewer than `length`; 0 means the peer
    // closed the connection in order.
    long read(char* buffer, std::size_t length, int timeoutMs, int& error) override {
        return whenReady(POLLIN, timeoutMs, error, [&] { return ::recv(fd_, buffer, length, MSG_DONTWAIT); });
    }

    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, reported as kConnectionAborted,
    // instead of a SIGPIPE. Partial writes are returned as they are.
    long write(const char* data, std::size_t length, int timeoutMs, int& error) override {
        return whenReady(POLLOUT, timeoutMs, error,
                         [&] { return ::send(fd_, data, length, MSG_DONTWAIT | MSG_NOSIGNAL); });
    }

    // Does not block. With nothing to read the peer counts as open. A peek that finds zero bytes
    // means the peer sent its close, and any error other than would-block or EINTR counts as
    // closed too. Data still pending means open.
    bool peerHasClosed() override {
        if (fd_ < 0) {
            return true;
        }
        if (waitFor(fd_, POLLIN, 0) <= 0) {
            return false;
        }
        char c = 0;
        const ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }

    Ipv4 peerAddress() const override { return peer_; }

    // Can be called more than once; later reads and writes fail with kNotSocket.
    void close() override {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    // Runs the non-blocking `call` until it moves something, waiting up to
    // `timeoutMs` for `event` whenever the connection has nothing or no room.
    template <class Call> long whenReady(short event, int timeoutMs, int& error, Call call) {
        if (fd_ < 0) {
            error = sockerr::kNotSocket;
            return -1;
        }
        // The timeout applies to each wait separately, so one call can take longer than
        // `timeoutMs` in total.
        for (;;) {
            const ssize_t n = call();
            if (n >= 0) {
                return static_cast<long>(n);
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                error = toWinsock(errno);
                return -1;
            }
            const int rc = waitFor(fd_, event, timeoutMs);
            if (rc == 0) {
                error = sockerr::kTimedOut;
                return -1;
            }
            if (rc < 0) {
                error = toWinsock(errno);
                return -1;
            }
        }
    }

    int fd_;
    Ipv4 peer_;
};

} // namespace

// Only numbers from toWinsock's fallback decode: 10013 becomes strerror(13) followed by ".". Every
// other number gives "Unknown error.".
std::string unnamedSocketErrorText(int error) {
    if (error > 10000 && error < 11000) {
        return std::string(std::strerror(error - 10000)) + ".";
    }
    return "Unknown error.";
}

std::optional<Ipv4> resolveIpv4(const std::string& host, int& error) {
    in_addr literal{};
    // A dotted literal is parsed without the resolver and leaves `error` untouched. Addresses come
    // back in host byte order.
    if (::inet_pton(AF_INET, host.c_str(), &literal) == 1) {
        return ntohl(literal.s_addr);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    // An empty host fails as not found. When the resolver returns several addresses, only the
    // first is used.
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
        error = sockerr::kHostNotFound;
        return std::nullopt;
    }
    const Ipv4 address = ntohl(reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(result);
    return address;
}

std::unique_ptr<TcpSocket> TcpSocket::connect(Ipv4 address, std::uint16_t port, int timeoutMs, int& error,
                                              Traffic traffic) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = toWinsock(errno);
        return nullptr;
    }
    // For interactive traffic, Nagle's delay is switched off so that small writes go out at once.
    if (traffic == Traffic::Interactive) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    // A non-blocking connect normally reports EINPROGRESS; an immediate success, as can happen on
    // loopback, skips the wait.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        if (errno != EINPROGRESS) {
            error = toWinsock(errno);
            ::close(fd);
            return nullptr;
        }
        // The socket becomes writable when the connect finishes either way, and SO_ERROR then
        // tells success from the reason it failed. No readiness within `timeoutMs` gives
        // kTimedOut.
        const int rc = waitFor(fd, POLLOUT, timeoutMs);
        int soError = 0;
        socklen_t len = sizeof soError;
        if (rc == 0) {
            error = sockerr::kTimedOut;
            ::close(fd);
            return nullptr;
        }
        if (rc < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
            error = toWinsock(rc < 0 ? errno : soError);
            ::close(fd);
            return nullptr;
        }
    }
    // The socket stays non-blocking; reads and writes depend on whenReady for their waiting.
    return std::make_unique<PosixTcpSocket>(fd, address);
}

} // namespace korekta::platform
