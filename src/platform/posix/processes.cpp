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

// The file name of /proc/PID/exe, or the process's own name where the link
// cannot be read (kernel threads, processes of other users).
std::string executableName(int procFd, const char* pid) {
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
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    char commPath[64];
    std::snprintf(commPath, sizeof commPath, "%s/comm", pid);
    const int fd = ::openat(procFd, commPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::string();
    }
    char comm[64];
    const ssize_t got = ::read(fd, comm, sizeof comm);
    ::close(fd);
    std::string name(comm, got > 0 ? static_cast<std::size_t>(got) : 0);
    const std::size_t end = name.find('\n');
    return end == std::string::npos ? name : name.substr(0, end);
}

} // namespace

void forEachRunningExecutable(const std::function<bool(const std::string&)>& visit) {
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
        const std::string name = executableName(::dirfd(proc), e->d_name);
        if (!name.empty() && !visit(name)) {
            return;
        }
    }
}

} // namespace korekta::platform
