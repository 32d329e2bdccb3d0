/*
 * POSIX reading. open refuses directories and clears `error` on success. read retries interrupted
 * calls and keeps the errno of a failure for lastError.
 */
#include "platform/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korekta::platform {
namespace {

// Owns its descriptor and closes it on destruction. error_ stays 0 until a read fails, and later
// successful reads do not clear it.
class PosixInputFile final : public InputFile {
public:
    explicit PosixInputFile(int fd) : fd_(fd) {}
    ~PosixInputFile() override { ::close(fd_); }
    PosixInputFile(const PosixInputFile&) = delete;
    PosixInputFile& operator=(const PosixInputFile&) = delete;

    long read(char* buffer, std::size_t length) override {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, length);
            if (n >= 0) {
                return static_cast<long>(n);
            }
            if (errno != EINTR) {
                error_ = errno;
                return -1;
            }
        }
    }
    int lastError() const override { return error_; }

private:
    int fd_;
    int error_ = 0;
};

} // namespace

std::unique_ptr<InputFile> InputFile::open(const std::string& nativePath, int& error) {
    // POSIX has no share modes: other readers and writers are not kept out.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat st {};
    // On POSIX a directory opens read-only without complaint, hence the fstat check. If fstat
    // itself fails, the descriptor is accepted.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = EISDIR;
        return nullptr;
    }
    error = 0;
    return std::make_unique<PosixInputFile>(fd);
}

std::string systemErrorText(int error) {
    return std::strerror(error);
}

} // namespace korekta::platform
