/*
 * Platform-independent texts for socket errors and dotted IPv4 addresses. Eight sockerr numbers
 * get fixed sentences, and any other number goes to the platform's unnamedSocketErrorText.
 */
#include "platform/tcp_socket.h"

#include "platform/socket_error_text.h"

namespace korekta::platform {

std::string socketErrorText(int error) {
    switch (error) {
    case sockerr::kNotSocket:
        return "Socket operation on non-socket.";
    case sockerr::kNetworkUnreachable:
        return "Network is unreachable.";
    case sockerr::kConnectionAborted:
        return "Software caused connection abort.";
    case sockerr::kConnectionReset:
        return "Connection reset by peer.";
    case sockerr::kTimedOut:
        return "Connection timed out.";
    case sockerr::kConnectionRefused:
        return "Connection refused.";
    case sockerr::kHostUnreachable:
        return "No route to host.";
    case sockerr::kHostNotFound:
        return "Host not found.";
    default:
        break;
    }
    return unnamedSocketErrorText(error);
}

std::string ipv4Text(Ipv4 address) {
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
           std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

} // namespace korekta::platform
