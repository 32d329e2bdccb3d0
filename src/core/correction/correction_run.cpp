#include "core/correction/correction_run.h"

#include "core/ftp/transfer_service.h"
#include "core/probes/probes.h"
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
    const QString backup = backupPath(executable);
    if (replacing && !probes::CopyFileOver(executable, backup, false)) {
        return failed(QStringLiteral("cannot write the backup ") + backup); // no backup, no replacement
    }
    const QString staging = executable + QStringLiteral(".korekta-new");
    const std::string stagingNative = probes::nativePath(staging);
    platform::deleteFile(stagingNative);
    // The new build takes the permissions of the program it replaces (its
    // executable bit included), not those of the download.
    if (!probes::CopyFileOver(tempCopy, staging, false) ||
        (replacing && !platform::copyPermissions(exe, stagingNative)) || !platform::renameFile(stagingNative, exe)) {
        platform::deleteFile(stagingNative);
        return failed(QStringLiteral("cannot put the new build in place of ") + executable);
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
        const InstallResult installed = InstallSlot(executable, tempCopy, serverSize);
        report({slot, installed ? SlotOutcome::Updated : SlotOutcome::Failed, installed.reason});
    }
    return result;
}

} // namespace korekta::correction
