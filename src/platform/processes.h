#pragma once

#include <functional>
#include <string>

namespace korekta::platform {

// A running process's executable file name (name and extension, no folder).
struct RunningExecutable {
    std::string name;
    // The name is only the start of the real one: the system keeps no more
    // of it than that for a process whose executable cannot be looked at.
    bool prefixOnly = false;
};

// Calls `visit` with each running process, in the system's order, until it
// returns false. Raises OsError when no snapshot of the processes can be had.
void forEachRunningExecutable(const std::function<bool(const RunningExecutable&)>& visit);

} // namespace korekta::platform
