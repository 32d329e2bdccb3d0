#include "platform/processes.h"

#include "platform/os_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace korekta::platform {
namespace {

bool isPid(const char* name) {
    if (*name == 0) {
        return false;
    }
    for (; *name != 0; ++name) {
        if (*name < '0' || *name > '9') {
            return false;
        }
    }
    return true;
}

std::string fileNamePart(std::string path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A small file of /proc/PID, whole up to `limit` bytes; empty when unreadable.
std::string readProcFile(int procFd, const char* pid, const char* file, std::size_t limit) {
    char path[64];
    std::snprintf(path, sizeof path, "%s/%s", pid, file);
    const int fd = ::openat(procFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::string();
    }
    std::string content(limit, '\0');
    const ssize_t got = ::read(fd, content.data(), limit);
    ::close(fd);
    content.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return content;
}

// The executable of a process: the file name of /proc/PID/exe; where that
// link cannot be read (processes of other users, kernel threads), the file
// name part of the first argument of its command line; last, its 15-byte
// process name, which is only the start of a longer name.
RunningExecutable executableOf(int procFd, const char* pid) {
    char link[64];
    std::snprintf(link, sizeof link, "%s/exe", pid);
    char target[4096];
    const ssize_t n = ::readlinkat(procFd, link, target, sizeof target - 1);
    if (n > 0) {
        std::string path(target, static_cast<std::size_t>(n));
        constexpr std::string_view kDeleted = " (deleted)";
        if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) {
            path.resize(path.size() - kDeleted.size());
        }
        return {fileNamePart(std::move(path)), false};
    }
    const std::string commandLine = readProcFile(procFd, pid, "cmdline", 4096);
    const std::string first = commandLine.substr(0, commandLine.find('\0'));
    if (!first.empty()) {
        return {fileNamePart(first), false};
    }
    constexpr std::size_t kCommKept = 15; // the kernel keeps 16 bytes, NUL included
    std::string comm = readProcFile(procFd, pid, "comm", 64);
    comm = comm.substr(0, comm.find('\n'));
    const bool cut = comm.size() >= kCommKept;
    return {std::move(comm), cut};
}

} // namespace

void forEachRunningExecutable(const std::function<bool(const RunningExecutable&)>& visit) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        const int error = errno;
        throw OsError(error, std::strerror(error));
    }
    struct Closer {
        DIR* d;
        ~Closer() { ::closedir(d); }
    } closer{proc};
    while (const dirent* e = ::readdir(proc)) {
        if (!isPid(e->d_name)) {
            continue;
        }
        const RunningExecutable executable = executableOf(::dirfd(proc), e->d_name);
        if (!executable.name.empty() && !visit(executable)) {
            return;
        }
    }
}

} // namespace korekta::platform
