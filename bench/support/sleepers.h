/*
 * Starts `count` processes of "sleep 120" with posix_spawnp and keeps the ids of those that
 * started. The destructor sends each one SIGTERM and waits for it, so none outlive the object.
 * Copying is deleted so that no two objects stop the same processes.
 */
#pragma once

// Extra sleeping processes for the benchmarks, stopped when the object goes.

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace korekta::bench {

class Sleepers {
public:
    explicit Sleepers(int count) {
        for (int i = 0; i < count; ++i) {
            pid_t pid = 0;
            char sleep[] = "sleep";
            char seconds[] = "120";
            char* args[] = {sleep, seconds, nullptr};
            // A failed spawn is skipped, so count() can be lower than the number requested.
            if (::posix_spawnp(&pid, "sleep", nullptr, nullptr, args, environ) == 0) {
                pids_.push_back(pid);
            }
        }
    }
    ~Sleepers() {
        for (const pid_t pid : pids_) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    Sleepers(const Sleepers&) = delete;
    Sleepers& operator=(const Sleepers&) = delete;

    std::size_t count() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

} // namespace korekta::bench
