#include "core/correction/correction_run.h"

#include "core/ftp/transfer_service.h"
#include "core/probes/probes.h"
#include "core/text/errors.h"
#include "core/text/text_helpers.h"
#include "platform/files.h"

#include <QStringList>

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

namespace {

// Copies `source` to a new file `fresh` beside `target` and renames it over
// `target` in one step: `target` is replaced whole or not at all, and never
// written through (a hard link or a symbolic link stays as it was). Empty
// when done, otherwise the failure with the system's reason.
QString replaceByRename(const std::string& source, const QString& target, const std::function<bool()>& finish = {}) {
    const QString fresh = target + QStringLiteral(".korekta-new");
    const std::string freshNative = probes::nativePath(fresh);
    const std::string targetNative = probes::nativePath(target);
    platform::deleteFile(freshNative); // a leftover of a run that was cut short
    QString failure;
    if (!platform::copyFile(source, freshNative, true)) {
        failure = fileError("write", fresh, platform::lastFileError()).message();
    } else if (finish && !finish()) {
        failure = fileError("write", fresh, platform::lastFileError()).message();
    } else if (!platform::renameFile(freshNative, targetNative)) {
        failure = fileError("replace", target, platform::lastFileError()).message();
    }
    if (!failure.isEmpty()) {
        platform::deleteFile(freshNative);
    }
    return failure;
}

} // namespace

InstallResult InstallSlot(const QString& executable, const QString& tempCopy, std::int64_t serverSize) {
    const auto failed = [](const QString& reason) { return InstallResult{false, reason}; };
    if (executable.isEmpty()) {
        return failed(QStringLiteral("no executable path"));
    }
    if (serverSize <= 0) {
        return failed(QStringLiteral("missing or empty on the server"));
    }
    const std::string exe = probes::nativePath(executable);
    const auto downloaded = platform::fileSize(probes::nativePath(tempCopy));
    if (!downloaded || std::int64_t(*downloaded) != serverSize) {
        // The build never arrived whole.
        return failed(
            QStringLiteral("incomplete download (%1 of %2 bytes)")
                .arg(downloaded ? QString::number(*downloaded) : QStringLiteral("0"), QString::number(serverSize)));
    }
    const bool replacing = platform::fileExists(exe);
    // The backup first: no backup, no replacement. The old ".exx" stays
    // until the new one is complete.
    if (replacing) {
        if (const QString failure = replaceByRename(exe, backupPath(executable)); !failure.isEmpty()) {
            return failed(failure);
        }
    }
    // The new build takes the permissions of the program it replaces (its
    // executable bit included), not those of the download.
    const QString staging = executable + QStringLiteral(".korekta-new");
    const std::string stagingNative = probes::nativePath(staging);
    const auto keepPermissions = [&] { return !replacing || platform::copyPermissions(exe, stagingNative); };
    if (const QString failure = replaceByRename(probes::nativePath(tempCopy), executable, keepPermissions);
        !failure.isEmpty()) {
        return failed(failure);
    }
    const std::string updater = probes::nativePath(updaterPath(executable));
    if (platform::fileExists(updater)) {
        platform::deleteFile(updater);
    }
    return {true, QString()};
}

const std::array<QString, kSlots>& runningMessages() {
    static const std::array<QString, kSlots> messages = [] {
        std::array<QString, kSlots> texts;
        for (int slot = 0; slot < kSlots; ++slot) {
            texts[slot] =
                QStringLiteral("Należy wcześniej wyjść z programu ") + programNames()[slot] + QStringLiteral(" !");
        }
        return texts;
    }();
    return messages;
}

bool CorrectionResult::complete() const {
    for (const SlotReport& r : reports) {
        if (r.outcome == SlotOutcome::Failed) {
            return false;
        }
    }
    return true;
}

QString CorrectionResult::closingMessage() const {
    QStringList failed;
    for (const SlotReport& r : reports) {
        if (r.outcome == SlotOutcome::Failed) {
            failed << programNames()[r.slot];
        }
    }
    return failed.isEmpty()
               ? QStringLiteral("Wykonano korektę Serwera Aktualizacji !")
               : QStringLiteral("Korekta niepełna ! Nie zaktualizowano: ") + failed.join(QStringLiteral(", "));
}

namespace {

// A slot the run does no work for, as it stands.
SlotReport standing(std::uint8_t slot, TStKor status) {
    switch (status) {
    case TStKor::stpOK:
        return {slot, SlotOutcome::Current, QString()};
    case TStKor::stpRun:
        return {slot, SlotOutcome::Running, QString()};
    case TStKor::stpAKT:
        return {slot, SlotOutcome::Failed, QStringLiteral("not corrected while a program runs")};
    case TStKor::stpBrak:
    case TStKor::stpNULL:
        break;
    }
    return {slot, SlotOutcome::Absent, QString()};
}

} // namespace

int FirstRunningSlot(const std::array<TStKor, kSlots>& statuses) {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (statuses[slot] == TStKor::stpRun) {
            return slot;
        }
    }
    return -1;
}

CorrectionResult RefusedRun(const std::array<TStKor, kSlots>& statuses) {
    CorrectionResult result;
    for (std::uint8_t slot = 0; slot < kSlots; ++slot) {
        result.reports.push_back(standing(slot, statuses[slot]));
    }
    return result;
}

CorrectionResult UnknownRegisterRun() {
    CorrectionResult result;
    for (std::uint8_t slot = 0; slot < kSlots; ++slot) {
        result.reports.push_back(
            {slot, SlotOutcome::Failed, QStringLiteral("status unknown: the register could not be loaded")});
    }
    return result;
}

CorrectionResult CorrectSlots(ftp::TransferService& transfer, const ftp::AccountGiver& giveAccount,
                              std::array<TStKor, kSlots> statuses, const std::array<QString, kSlots>& paths,
                              const std::function<void(const SlotReport&)>& reported) {
    CorrectionResult result;
    const auto report = [&](SlotReport r) {
        result.reports.push_back(r);
        reported(result.reports.back());
    };
    const QString temp = temporaryFolder();
    for (std::uint8_t slot = 0; slot < kSlots; ++slot) {
        if (statuses[slot] != TStKor::stpAKT) {
            report(standing(slot, statuses[slot]));
            continue;
        }
        const QString& executable = paths[slot];
        if (executable.isEmpty()) {
            // No path: there is nothing to replace, and nothing in the
            // current folder may be touched instead.
            report({slot, SlotOutcome::Failed, QStringLiteral("no executable path")});
            continue;
        }
        probes::WaitMs(500);
        const QString name = text::FileNamePart(executable);
        const QString tempCopy = text::WithTrailingBackslash(temp) + name;
        const std::string tempNative = probes::nativePath(tempCopy);
        if (platform::fileExists(tempNative)) {
            platform::deleteFile(tempNative);
        }
        const std::int64_t serverSize = FetchFile(transfer, giveAccount, QLatin1String(kRemoteFolder) + name, tempCopy);
        // The last refresh may be a second old: a program started since then
        // is not replaced under its feet.
        if (probes::IsProcessRunning(name)) {
            report({slot, SlotOutcome::Failed, QStringLiteral("the program was started")});
            continue;
        }
        const InstallResult installed = InstallSlot(executable, tempCopy, serverSize);
        report({slot, installed ? SlotOutcome::Updated : SlotOutcome::Failed, installed.reason});
    }
    return result;
}

} // namespace korekta::correction
