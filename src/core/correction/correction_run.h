#pragma once

// Installing one slot's new build: the parts of the correction run that
// touch the workstation's files.

#include <QString>
#include <cstdint>

namespace korekta::correction {

// The backup path: the executable's extension replaced by ".exx" (appended
// when the file name has none).
QString backupPath(const QString& executable);
// The updater beside the executable: its folder followed by "UpdateRB.exe".
QString updaterPath(const QString& executable);

// Puts the downloaded build at `tempCopy` in place of `executable`. Only a
// download that exists with exactly `serverSize` bytes (above 0) is
// installed; an existing executable is first backed up to ".exx"; the new
// build is copied beside the executable and renamed over it in one step; the
// updater file is deleted last. On any failure the executable stays as it was
// and the result is false.
bool InstallSlot(const QString& executable, const QString& tempCopy, std::int64_t serverSize);

} // namespace korekta::correction
