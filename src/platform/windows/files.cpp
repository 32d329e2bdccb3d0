/*
 * Windows file services over the wide-character API. UTF-8 paths become UTF-16 through wide, and
 * names come back through narrow. Most functions are one system call whose success is the result,
 * and lastFileError reads the thread's last system error after a failure. Search entries become
 * FileEntry values with Unix times, and new files are written through WindowsOutputFile, which
 * owns its handle until close.
 */
#include "platform/files.h"

#include "platform/windows/wide_text.h"

#include <algorithm>
#include <memory>

namespace korekta::platform {
namespace {

using windows::narrow;
using windows::wide;

// An empty folder gives the bare name, and a folder already ending in a backslash or slash gets no
// second one, so "C:\Data\" and "C:\Data" both join "x.txt" as "C:\Data\x.txt".
std::wstring joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return wide(name);
    }
    const char last = folder.back();
    return wide(last == '\\' || last == '/' ? folder + name : folder + '\\' + name);
}

// 100-nanosecond intervals since 1601 to seconds and nanoseconds since 1970.
void unixTime(const FILETIME& t, std::int64_t& seconds, std::int32_t& nanoseconds) {
    const std::uint64_t ticks = (std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    constexpr std::uint64_t kEpochDifference = 116444736000000000ULL;
    const std::int64_t since1970 = std::int64_t(ticks) - std::int64_t(kEpochDifference);
    // Rounds toward minus infinity so the nanoseconds stay in 0..999999999: half a second before
    // 1970 (since1970 = -5000000) gives seconds -1 and nanoseconds 500000000, and 1.5 s after
    // gives 1 and 500000000.
    seconds = since1970 >= 0 ? since1970 / 10000000 : -((-since1970 + 9999999) / 10000000);
    nanoseconds = std::int32_t((since1970 - seconds * 10000000) * 100);
}

FileEntry entryOf(const WIN32_FIND_DATAW& d) {
    FileEntry e;
    e.name = narrow(d.cFileName);
    e.size = (std::uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    unixTime(d.ftLastWriteTime, e.lastWriteSeconds, e.lastWriteNanoseconds);
    e.isDirectory = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.isReadOnly = (d.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return e;
}

// Owns one system handle and closes it on destruction. Both INVALID_HANDLE_VALUE and null count as
// no handle, and release hands the handle over, leaving this object empty.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (valid()) {
            ::CloseHandle(h_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE h_;
};

} // namespace

// Only the first match is reported because the search handle is closed at once; an empty pattern
// or no match gives nothing.
std::optional<FileEntry> findFirstFile(const std::string& folder, const std::string& pattern) {
    if (pattern.empty()) {
        return std::nullopt;
    }
    // The system's own search: its wildcards, its letter case rules.
    WIN32_FIND_DATAW d{};
    const HANDLE search = ::FindFirstFileW(joined(folder, pattern).c_str(), &d);
    if (search == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    ::FindClose(search);
    return entryOf(d);
}

bool copyFile(const std::string& source, const std::string& target, bool failIfExists) {
    // Content, attributes and times, as the system copies them.
    return ::CopyFileW(wide(source).c_str(), wide(target).c_str(), failIfExists ? TRUE : FALSE) != 0;
}

// The target's attributes are replaced by the source's read-only, hidden, system and archive bits,
// so any other attribute it had is lost.
bool copyPermissions(const std::string& source, const std::string& target) {
    const DWORD attributes = ::GetFileAttributesW(wide(source).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    constexpr DWORD kKept =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    return ::SetFileAttributesW(wide(target).c_str(), (attributes & kKept) | FILE_ATTRIBUTE_NORMAL) != 0;
}

int lastFileError() {
    return int(::GetLastError());
}

bool deleteFile(const std::string& path) {
    return ::DeleteFileW(wide(path).c_str()) != 0;
}

// False for a folder as well as for a missing path.
bool fileExists(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

PathKind pathKind(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return PathKind::Missing;
    }
    // Checked before the folder bit because a junction to a folder carries both bits.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return PathKind::Link; // symbolic links and junctions
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::File;
}

bool renameFile(const std::string& source, const std::string& target) {
    return ::MoveFileExW(wide(source).c_str(), wide(target).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool createFolder(const std::string& path) {
    return ::CreateDirectoryW(wide(path).c_str(), nullptr) != 0;
}

std::string currentFolder() {
    // The first call returns the length with its terminating null, while the second fills the
    // buffer and returns the length without it, so the null stays out of the text.
    const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring buffer(n, L'\0');
    const DWORD got = ::GetCurrentDirectoryW(n, buffer.data());
    return narrow(buffer.data(), int(got));
}

bool setCurrentFolder(const std::string& path) {
    return ::SetCurrentDirectoryW(wide(path).c_str()) != 0;
}

std::int64_t sizeByExclusiveOpen(const std::string& path) {
    // No sharing at all: fails while any other handle to the file is open.
    const Handle file(
        ::CreateFileW(wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    // -1 both when the open is refused (another handle is open, or there is no file) and when the
    // size cannot be read.
    if (!file.valid() || !::GetFileSizeEx(file.get(), &size)) {
        return -1;
    }
    return size.QuadPart;
}

namespace {

class WindowsOutputFile final : public OutputFile {
public:
    explicit WindowsOutputFile(HANDLE h) : h_(h) {}
    ~WindowsOutputFile() override { close(); }
    WindowsOutputFile(const WindowsOutputFile&) = delete;
    WindowsOutputFile& operator=(const WindowsOutputFile&) = delete;

    // WriteFile may take fewer bytes than asked, so the loop goes on from where it stopped, at
    // most 1 GiB a call to fit a DWORD. After close, any bytes left make the result false.
    bool write(const char* data, std::size_t length) override {
        while (length > 0 && h_ != INVALID_HANDLE_VALUE) {
            const DWORD chunk = DWORD(std::min<std::size_t>(length, 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(h_, data, chunk, &written, nullptr)) {
                return false;
            }
            data += written;
            length -= written;
        }
        return length == 0;
    }
    // A second close does nothing and reports success. The destructor ignores the result, so a
    // caller that must know of a failed close calls it first.
    bool close() override {
        if (h_ == INVALID_HANDLE_VALUE) {
            return true;
        }
        const bool ok = ::CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

} // namespace

// CREATE_NEW fails when the file already exists, and `error` is set only on failure.
std::unique_ptr<OutputFile> OutputFile::createNew(const std::string& path, int& error) {
    // Others may read it while it is written, but not write it.
    const HANDLE h = ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = int(::GetLastError());
        return nullptr;
    }
    return std::make_unique<WindowsOutputFile>(h);
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt;
    }
    return (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string temporaryFolder() {
    wchar_t buffer[MAX_PATH + 2] = {};
    // A TEMP value that is missing or longer than MAX_PATH falls back to the system's temporary
    // path.
    DWORD n = ::GetEnvironmentVariableW(L"TEMP", buffer, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) {
        n = ::GetTempPathW(MAX_PATH + 1, buffer);
    }
    std::string folder = narrow(buffer, int(n));
    // Trailing separators are dropped except from a three-character root: "C:\Temp\" becomes
    // "C:\Temp" while "C:\" stays.
    while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    return folder;
}

} // namespace korekta::platform
