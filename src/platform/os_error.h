#pragma once

#include <stdexcept>
#include <string>

namespace korekta::platform {

// A failure the operating system reported: its error number and text.
class OsError : public std::runtime_error {
public:
    OsError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

} // namespace korekta::platform
