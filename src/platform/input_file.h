#pragma once

// Reading a file from the start to its end.

#include <cstddef>
#include <memory>
#include <string>

namespace korekta::platform {

class InputFile {
public:
    virtual ~InputFile() = default;
    // Reads up to `length` bytes; 0 at the end, -1 on an error (errno-like
    // number in `lastError`).
    virtual long read(char* buffer, std::size_t length) = 0;
    virtual int lastError() const = 0;

    // Opens a native path for reading; nullptr and the system's error number
    // in `error` when it cannot be opened.
    static std::unique_ptr<InputFile> open(const std::string& nativePath, int& error);
};

// The system's text for an error number.
std::string systemErrorText(int error);

} // namespace korekta::platform
