#pragma once

// Questions to the operating system about this workstation. Paths are
// Windows paths as the system writes them; the platform layer maps them.

#include "platform/ticks.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace korekta::probes {

// A running process's executable name begins with `name` (letters A to Z
// folded, everything else compared exactly); an empty name matches nothing.
// Raises the operating-system error when the processes cannot be listed.
bool IsProcessRunning(const QString& name);

// Within one refresh the three programs are looked for in one list of the
// running processes: while a scope is alive, IsProcessRunning takes the list
// once and answers from it. Listing the processes is the costly part of a
// refresh; three lists taken microseconds apart tell nothing more than one.
class ProcessListScope {
public:
    ProcessListScope();
    ~ProcessListScope();
    ProcessListScope(const ProcessListScope&) = delete;
    ProcessListScope& operator=(const ProcessListScope&) = delete;

private:
    bool owner_;
};

// Size (low 32 bits) and local last-write time of the file; size 0 and
// 1900-01-01 00:00 when it is not found. False only when the search raised.
bool GetFileSizeAndDate(const QString& path, std::int32_t& size, QDateTime& date);

// The size of the file opened for exclusive use; -1 when it cannot be.
std::int32_t GetFileSizeByOpen(const QString& path);

// Waits `ms` milliseconds on the tick counter, surviving its wrap; processes
// no events. Returns at once for 0 or less.
void WaitMs(std::int32_t ms);

// Copies content and attributes; with `failIfExists` an existing target stays.
bool CopyFileOver(const QString& source, const QString& target, bool failIfExists);

// The last IPv4 address of the host name's list; empty when it does not resolve.
QString LocalIPAddress();

// The "not found" date: 1900-01-01 00:00.
QDateTime notFoundDate();

// The tick counter WaitMs uses; tests install one (not owned; nullptr
// restores the system's).
platform::TickSource* installTickSource(platform::TickSource* source);

// The platform's native form of a Windows path.
std::string nativePath(const QString& windowsPath);

} // namespace korekta::probes
