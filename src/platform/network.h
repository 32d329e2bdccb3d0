#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korekta::platform {

// The host name, read into a buffer of 64 bytes as the workstations do.
std::optional<std::string> hostName();

// The IPv4 addresses of a host name in the resolver's order, as dotted text;
// nothing when the name does not resolve.
std::optional<std::vector<std::string>> ipv4Addresses(const std::string& host);

} // namespace korekta::platform
