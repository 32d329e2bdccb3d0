#pragma once

// UTF-8 paths and texts of the platform interfaces to and from the UTF-16
// of the Windows API. Internal to the Windows layer.

#include <string>
#include <windows.h>

namespace korekta::platform::windows {

inline std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) {
        return std::wstring();
    }
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    }
    return out;
}

inline std::string narrow(const wchar_t* text, int length = -1) {
    if (text == nullptr || length == 0) {
        return std::string();
    }
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    }
    if (length < 0 && !out.empty() && out.back() == '\0') {
        out.pop_back();
    }
    return out;
}

inline std::string narrow(const std::wstring& text) {
    return narrow(text.data(), int(text.size()));
}

} // namespace korekta::platform::windows
