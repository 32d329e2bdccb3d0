#pragma once

// IPv4 TCP connections with blocking calls and a poll-based wait, so that a
// caller can give up after a time without progress. Errors are reported with
// the Windows Sockets numbers, the same on every platform.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korekta::platform {

// Windows Sockets error numbers the program reports.
namespace sockerr {
inline constexpr int kNotSocket = 10038;
inline constexpr int kNetworkUnreachable = 10051;
inline constexpr int kConnectionAborted = 10053;
inline constexpr int kConnectionReset = 10054;
inline constexpr int kTimedOut = 10060;
inline constexpr int kConnectionRefused = 10061;
inline constexpr int kHostUnreachable = 10065;
inline constexpr int kHostNotFound = 11001;
} // namespace sockerr

// The operator-facing text of a Windows Sockets error number.
std::string socketErrorText(int error);

// An IPv4 address in host byte order.
using Ipv4 = std::uint32_t;

// A dotted IPv4 address, or the first IPv4 address the name resolves to.
// Nothing (with sockerr::kHostNotFound) when it does not resolve.
std::optional<Ipv4> resolveIpv4(const std::string& host, int& error);
std::string ipv4Text(Ipv4 address);

class TcpSocket {
public:
    virtual ~TcpSocket() = default;

    // Waits up to `timeoutMs` (negative: no limit) for data or the peer's
    // close; false when the time ran out.
    virtual bool waitReadable(int timeoutMs) = 0;
    // Reads what is there (at most `length` bytes), waiting up to `timeoutMs`
    // for the first byte. Returns the count, 0 when the peer closed in order,
    // -1 with `error` set (sockerr::kTimedOut when the time ran out).
    virtual long read(char* buffer, std::size_t length, int timeoutMs, int& error) = 0;
    // Writes what the connection takes now (at most `length` bytes), waiting
    // up to `timeoutMs` for room for the first byte. Returns the count, or -1
    // with `error` set (sockerr::kTimedOut when the time ran out).
    virtual long write(const char* data, std::size_t length, int timeoutMs, int& error) = 0;
    // True when the peer has closed or reset the connection (checked without waiting).
    virtual bool peerHasClosed() = 0;
    virtual Ipv4 peerAddress() const = 0;
    virtual void close() = 0;

    // What a connection carries: short command lines go out at once (no
    // Nagle delay); bulk data lets the stack fill whole segments.
    enum class Traffic { Interactive, Bulk };

    // Connects, waiting up to `timeoutMs` (negative: no limit).
    static std::unique_ptr<TcpSocket> connect(Ipv4 address, std::uint16_t port, int timeoutMs, int& error,
                                              Traffic traffic = Traffic::Interactive);
};

} // namespace korekta::platform
