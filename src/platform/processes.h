#pragma once

#include <functional>
#include <string>

namespace korekta::platform {

// Calls `visit` with the executable file name (name and extension, no
// folder) of each running process, in the system's order, until it returns
// false. Raises OsError when no snapshot of the processes can be had.
void forEachRunningExecutable(const std::function<bool(const std::string&)>& visit);

} // namespace korekta::platform
