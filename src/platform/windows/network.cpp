/*
 * Host name and IPv4 address lookups through Windows Sockets, each giving nothing when the sockets
 * cannot be started or the call fails.
 */
#include "platform/network.h"

#include "platform/windows/winsock_init.h"

#include <ws2tcpip.h>

namespace korekta::platform {

std::optional<std::string> hostName() {
    if (!windows::winsockReady()) {
        return std::nullopt;
    }
    char buffer[64] = {};
    if (::gethostname(buffer, sizeof buffer) != 0) {
        return std::nullopt;
    }
    // The last byte is forced to zero so that a name filling the buffer still ends.
    buffer[sizeof buffer - 1] = 0;
    return std::string(buffer);
}

std::optional<std::vector<std::string>> ipv4Addresses(const std::string& host) {
    if (!windows::winsockReady()) {
        return std::nullopt;
    }
    // gethostbyname keeps the resolver's order; its result belongs to the thread.
    const hostent* result = ::gethostbyname(host.c_str());
    if (result == nullptr || result->h_addrtype != AF_INET) {
        return std::nullopt;
    }
    std::vector<std::string> addresses;
    for (char** a = result->h_addr_list; *a != nullptr; ++a) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(*a);
        // Each address is in network order, so its first byte is the first field of the dotted
        // text.
        addresses.push_back(std::to_string(bytes[0]) + '.' + std::to_string(bytes[1]) + '.' + std::to_string(bytes[2]) +
                            '.' + std::to_string(bytes[3]));
    }
    return addresses;
}

} // namespace korekta::platform
