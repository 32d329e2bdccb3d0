/*
 * Windows process listing. A Toolhelp snapshot is walked entry by entry, and each entry's
 * executable name is taken from its full image path when the process can be opened. Each name goes
 * to the caller's visitor until it asks to stop.
 */
#include "platform/processes.h"

#include "platform/os_error.h"
#include "platform/windows/wide_text.h"

#include <tlhelp32.h>

namespace korekta::platform {
namespace {

// The file name part of the process's full image name; the snapshot's own
// name where the image cannot be asked for (system processes).
std::string imageName(const PROCESSENTRY32W& entry) {
    std::wstring name = entry.szExeFile;
    if (const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID)) {
        wchar_t path[MAX_PATH * 4] = {};
        DWORD size = DWORD(sizeof path / sizeof path[0]);
        if (::QueryFullProcessImageNameW(process, 0, path, &size) && size > 0) {
            name.assign(path, size);
        }
        ::CloseHandle(process);
    }
    const std::size_t slash = name.find_last_of(L"\\/");
    return windows::narrow(slash == std::wstring::npos ? name : name.substr(slash + 1));
}

} // namespace

void forEachRunningExecutable(const std::function<bool(const RunningExecutable&)>& visit) {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        const int error = int(::GetLastError());
        throw OsError(error, "The process list cannot be had (error " + std::to_string(error) + ").");
    }
    struct Closer {
        HANDLE h;
        ~Closer() { ::CloseHandle(h); }
    } closer{snapshot};
    PROCESSENTRY32W entry{};
    // dwSize must be set before the first Process32FirstW call.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        // prefixOnly stays false here, and an entry whose name comes out empty is skipped without
        // reaching `visit`.
        const RunningExecutable executable{imageName(entry), false};
        if (!executable.name.empty() && !visit(executable)) {
            return;
        }
    }
}

} // namespace korekta::platform
