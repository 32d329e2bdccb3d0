/*
 * Looks up the host name and the IPv4 addresses of a name through the C library's resolver calls.
 */
#include "platform/network.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>
#include <vector>

namespace korekta::platform {

std::optional<std::string> hostName() {
    char buffer[64] = {};
    if (::gethostname(buffer, sizeof buffer) != 0) {
        return std::nullopt;
    }
    // gethostname need not terminate a name it truncated, so the last byte is forced to NUL;
    // longer names keep their first 63 bytes.
    buffer[sizeof buffer - 1] = 0;
    return std::string(buffer);
}

std::optional<std::vector<std::string>> ipv4Addresses(const std::string& host) {
    // gethostbyname keeps the resolver's order (getaddrinfo would sort it).
    hostent entry{};
    hostent* result = nullptr;
    int error = 0;
    // The scratch buffer starts at 16 KiB and doubles on each ERANGE up to 1 MiB. An ERANGE at
    // that size gives nothing.
    std::vector<char> work(16 * 1024);
    for (;;) {
        const int rc = ::gethostbyname_r(host.c_str(), &entry, work.data(), work.size(), &result, &error);
        if (rc == ERANGE && work.size() < (1u << 20)) {
            work.resize(work.size() * 2);
            continue;
        }
        // A name that resolves to something other than IPv4 gives nothing, not an empty list.
        if (rc != 0 || result == nullptr || result->h_addrtype != AF_INET) {
            return std::nullopt;
        }
        break;
    }
    std::vector<std::string> addresses;
    for (char** a = result->h_addr_list; *a != nullptr; ++a) {
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, *a, text, sizeof text) != nullptr) {
            addresses.emplace_back(text);
        }
    }
    return addresses;
}

} // namespace korekta::platform
