/*
 * POSIX versions of the file calls. Entries come from stat, and wildcard search walks the folder
 * with readdir. Copying is a read/write loop that restores the source's mode and times afterwards.
 * Fd closes descriptors on every early return, and writeAll handles the short and interrupted
 * writes for both copyFile and PosixOutputFile.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korekta::platform {
namespace {

// Only A to Z are folded, so bytes of 0x80 and above must match exactly.
char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// "*" and "?" wildcards, ASCII letter case ignored.
bool wildcardMatch(const char* pattern, const char* name) {
    // `star` keeps the last '*' seen and `resume` the name position it was tried against; on a
    // mismatch the star swallows one more character and matching restarts. For "*.xml" against
    // "a.xml", '.' first fails on 'a', then resume moves to '.' and the rest matches.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != 0) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || lowerAscii(*pattern) == lowerAscii(*name)) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Stars left at the end match an empty remainder, so "abc*" matches "abc".
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == 0;
}

// An empty folder leaves the name relative to the current folder. A folder that already ends in
// '/' gets no second slash.
std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

// stat follows links, so a link reports its target, and a link pointing nowhere yields nothing.
// Read-only reflects only the owner's write bit.
std::optional<FileEntry> entryOf(const std::string& path, const std::string& name) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    FileEntry e;
    e.name = name;
    e.size = static_cast<std::uint64_t>(st.st_size);
    e.lastWriteSeconds = st.st_mtim.tv_sec;
    e.lastWriteNanoseconds = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
    e.isDirectory = S_ISDIR(st.st_mode);
    e.isReadOnly = (st.st_mode & S_IWUSR) == 0;
    return e;
}

// Owns one descriptor and closes it on destruction. release() hands it back so the caller can
// check close's own result.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Repeats until every byte is written, because write may take fewer bytes than asked. Only EINTR
// is retried; any other error returns false with errno as the call left it.
bool writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// An empty pattern matches nothing.
std::optional<FileEntry> findFirstFile(const std::string& folder, const std::string& pattern) {
    if (pattern.empty()) {
        return std::nullopt;
    }
    const bool wildcards = pattern.find_first_of("*?") != std::string::npos;
    // A pattern without wildcards is first tried as an exact name by stat, without reading the
    // folder.
    if (!wildcards) {
        if (auto exact = entryOf(joined(folder, pattern), pattern)) {
            return exact;
        }
    }
    // An empty folder means the current one.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    std::optional<FileEntry> found;
    // Entries come in the order readdir yields them, "." and ".." included, so "*" can match "."
    // first. A match whose stat fails, such as a dangling link, is skipped and the search goes on.
    while (const dirent* d = ::readdir(dir)) {
        if (wildcardMatch(pattern.c_str(), d->d_name)) {
            found = entryOf(joined(folder, d->d_name), d->d_name);
            if (found) {
                break;
            }
        }
    }
    ::closedir(dir);
    return found;
}

// Directories are refused as sources. A copy that fails midway leaves whatever was already written
// in the target.
bool copyFile(const std::string& source, const std::string& target, bool failIfExists) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return false;
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    // The mode given to open applies only to a newly created file, and the umask reduces it. This
    // is why fchmod sets the bits again after the data is copied.
    Fd out(::open(target.c_str(), flags, st.st_mode & 07777));
    if (out.get() < 0) {
        return false;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (!writeAll(out.get(), buffer, static_cast<std::size_t>(n))) {
            return false;
        }
    }
    ::fchmod(out.get(), st.st_mode & 07777);
    // Access and modification times both come from the source.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.get(), times);
    // close's result decides success, since a write error the system deferred can first show up
    // there.
    return ::close(out.release()) == 0;
}

// Only the low twelve mode bits are copied (permissions plus setuid, setgid and sticky). stat
// follows a link at the source.
bool copyPermissions(const std::string& source, const std::string& target) {
    struct stat st {};
    return ::stat(source.c_str(), &st) == 0 && ::chmod(target.c_str(), st.st_mode & 07777) == 0;
}

// errno belongs to the calling thread, and it means something only right after the call that
// failed.
int lastFileError() {
    return errno;
}

bool deleteFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

// A folder does not count as an existing file; a link to a file does.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

PathKind pathKind(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return PathKind::Missing;
    }
    if (S_ISLNK(st.st_mode)) {
        return PathKind::Link;
    }
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

bool renameFile(const std::string& source, const std::string& target) {
    return ::rename(source.c_str(), target.c_str()) == 0;
}

// The umask reduces the 0777 mode.
bool createFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

// Gives an empty string when the path does not fit in 4096 bytes or cannot be read.
std::string currentFolder() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

bool setCurrentFolder(const std::string& path) {
    return ::chdir(path.c_str()) == 0;
}

// The lock is released when `fd` closes on return, so it only holds while the size is being taken.
std::int64_t sizeByExclusiveOpen(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return -1;
    }
    // POSIX has no share modes; the closest to "no other handle open" is an
    // exclusive advisory lock, which fails while another process holds one.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return -1;
    }
    // The size comes from seeking to the end of the open descriptor.
    const off_t end = ::lseek(fd.get(), 0, SEEK_END);
    return end < 0 ? -1 : static_cast<std::int64_t>(end);
}

namespace {

// close() can be called more than once. The destructor drops close's result, so a caller who needs
// it must call close() first. Writes after close return false.
class PosixOutputFile final : public OutputFile {
public:
    explicit PosixOutputFile(int fd) : fd_(fd) {}
    ~PosixOutputFile() override { close(); }
    PosixOutputFile(const PosixOutputFile&) = delete;
    PosixOutputFile& operator=(const PosixOutputFile&) = delete;

    bool write(const char* data, std::size_t length) override { return fd_ >= 0 && writeAll(fd_, data, length); }
    bool close() override {
        if (fd_ < 0) {
            return true;
        }
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
};

} // namespace

std::unique_ptr<OutputFile> OutputFile::createNew(const std::string& path, int& error) {
    // O_EXCL makes creation fail with EEXIST on any existing name; the umask reduces the 0666
    // mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    return std::make_unique<PosixOutputFile>(fd);
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::string temporaryFolder() {
    for (const char* name : {"TEMP", "TMPDIR"}) {
        // A variable that is set but empty is skipped, as if it were unset.
        if (const char* value = std::getenv(name); value != nullptr && *value != 0) {
            return value;
        }
    }
    return "/tmp";
}

} // namespace korekta::platform
