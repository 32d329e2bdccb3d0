#include "core/correction/correction_run.h"

#include "platform/files.h"
#include "core/probes/probes.h"
#include "core/text/text_helpers.h"

#include <algorithm>

namespace korekta::correction {

QString backupPath(const QString& executable) {
    const qsizetype nameStart = text::FolderPart(executable).size();
    const qsizetype dot = executable.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= nameStart ? executable.left(dot) : executable;
    return stem + QStringLiteral(".exx");
}

QString updaterPath(const QString& executable) {
    return executable.left(executable.lastIndexOf(QLatin1Char('\\')) + 1) + QStringLiteral("UpdateRB.exe");
}

bool InstallSlot(const QString& executable, const QString& tempCopy, std::int64_t serverSize) {
    if (executable.isEmpty() || serverSize <= 0) {
        return false;
    }
    const std::string exe = probes::nativePath(executable);
    const auto downloaded = platform::fileSize(probes::nativePath(tempCopy));
    if (!downloaded || std::int64_t(*downloaded) != serverSize) {
        return false; // the build never arrived whole
    }
    const bool replacing = platform::fileExists(exe);
    if (replacing && !probes::CopyFileOver(executable, backupPath(executable), false)) {
        return false; // no backup, no replacement
    }
    const QString staging = executable + QStringLiteral(".korekta-new");
    const std::string stagingNative = probes::nativePath(staging);
    platform::deleteFile(stagingNative);
    // The new build takes the permissions of the program it replaces (its
    // executable bit included), not those of the download.
    if (!probes::CopyFileOver(tempCopy, staging, false) ||
        (replacing && !platform::copyPermissions(exe, stagingNative)) || !platform::renameFile(stagingNative, exe)) {
        platform::deleteFile(stagingNative);
        return false;
    }
    const std::string updater = probes::nativePath(updaterPath(executable));
    if (platform::fileExists(updater)) {
        platform::deleteFile(updater);
    }
    return true;
}

} // namespace korekta::correction
