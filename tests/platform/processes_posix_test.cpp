// The process list as a user without rights to look at other users'
// executables sees it: the name comes from the command line, and where that
// is empty, from the kernel's 15-byte process name, marked as only a prefix.

#include "platform/processes.h"

#if !defined(_WIN32) // looking as another user is the posix layer's own case

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korekta::platform::forEachRunningExecutable;
using korekta::platform::RunningExecutable;

// Starts `program` with `argv0` as its first argument; it sleeps until killed.
pid_t startSleeper(const std::string& program, const char* argv0) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        char* const args[] = {const_cast<char*>(argv0), const_cast<char*>("600"), nullptr};
        ::execv(program.c_str(), args);
        ::_exit(127);
    }
    return pid;
}

// The processes as the user "nobody" sees them, each as "name|prefixOnly".
std::vector<std::string> listAsNobody() {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        std::string out;
        forEachRunningExecutable([&out](const RunningExecutable& e) {
            out += e.name + (e.prefixOnly ? "|1\n" : "|0\n");
            return true;
        });
        const ssize_t written = ::write(fds[1], out.data(), out.size());
        ::_exit(written == ssize_t(out.size()) ? 0 : 3);
    }
    ::close(fds[1]);
    std::string all;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        all.append(buffer, std::size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(all.substr(at, end - at));
    }
    return lines;
}

} // namespace

TEST(Processes, OtherUsersProgramsAreFoundWithoutRights) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to look as another user at root's processes";
    }
    const fs::path dir = fs::temp_directory_path() / ("korekta-proc-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path program = dir / "LongProgramNameForTest.exe";
    fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
    const pid_t named = startSleeper(program, program.c_str());
    const pid_t unnamed = startSleeper(program, ""); // an empty command line: only the kernel's name is left
    ::usleep(200 * 1000);
    const std::vector<std::string> seen = listAsNobody();
    ::kill(named, SIGKILL);
    ::kill(unnamed, SIGKILL);
    ::waitpid(named, nullptr, 0);
    ::waitpid(unnamed, nullptr, 0);
    fs::remove_all(dir);
    const auto has = [&seen](const std::string& line) {
        return std::find(seen.begin(), seen.end(), line) != seen.end();
    };
    EXPECT_TRUE(has("LongProgramNameForTest.exe|0")) << "from the command line";
    EXPECT_TRUE(has("LongProgramName|1")) << "the kernel's 15 bytes, marked as a prefix";
}

#endif
