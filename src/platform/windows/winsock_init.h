#pragma once

// Windows Sockets started once for the process. Internal to the Windows layer.

#include <winsock2.h>

namespace korekta::platform::windows {

inline bool winsockReady() {
    static const bool ready = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

} // namespace korekta::platform::windows
