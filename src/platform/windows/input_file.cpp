/*
 * Windows input files and system error texts. open gives a WindowsInputFile owning a handle that
 * others may still read and write, and read hands each call to ReadFile in chunks of at most 1
 * GiB. A failed read keeps its system error number for lastError.
 */
#include "platform/input_file.h"

#include "platform/windows/wide_text.h"

namespace korekta::platform {
namespace {

class WindowsInputFile final : public InputFile {
public:
    explicit WindowsInputFile(HANDLE h) : h_(h) {}
    ~WindowsInputFile() override { ::CloseHandle(h_); }
    WindowsInputFile(const WindowsInputFile&) = delete;
    WindowsInputFile& operator=(const WindowsInputFile&) = delete;

    // Returns the bytes read, 0 at end of file, or -1 with the error kept, and a call may return
    // fewer bytes than asked.
    long read(char* buffer, std::size_t length) override {
        DWORD got = 0;
        const DWORD wanted = DWORD(length > (1u << 30) ? (1u << 30) : length);
        if (!::ReadFile(h_, buffer, wanted, &got, nullptr)) {
            error_ = int(::GetLastError());
            return -1;
        }
        return long(got);
    }
    // The error of the latest failed read, which a later successful read leaves as it was.
    int lastError() const override { return error_; }

private:
    HANDLE h_;
    int error_ = 0;
};

} // namespace

std::unique_ptr<InputFile> InputFile::open(const std::string& nativePath, int& error) {
    // Other readers and writers are let in, as the workstations open it.
    const HANDLE h = ::CreateFileW(windows::wide(nativePath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = int(::GetLastError());
        return nullptr;
    }
    error = 0;
    return std::make_unique<WindowsInputFile>(h);
}

std::string systemErrorText(int error) {
    wchar_t* text = nullptr;
    const DWORD n =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, DWORD(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = n > 0 ? windows::narrow(text, int(n)) : std::string();
    ::LocalFree(text);
    // The system's text ends in a line break, so trailing CR, LF and spaces are trimmed, and a
    // number with no text gives "Error N.".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message.empty() ? "Error " + std::to_string(error) + "." : message;
}

} // namespace korekta::platform
