#pragma once

// The correction run: every out-of-date slot's executable replaced by the
// update server's build, the old one kept as ".exx", the updater file
// removed. The main window's START and korekta-cli's correct both run it.

#include "core/correction/refresh.h"
#include "core/correction/status.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace korekta::correction {

// The backup path: the executable's extension replaced by ".exx" (appended
// when the file name has none).
QString backupPath(const QString& executable);
// The updater beside the executable: its folder followed by "UpdateRB.exe".
QString updaterPath(const QString& executable);

// The outcome of installing one slot's build; `reason` says why it was not.
struct InstallResult {
    bool installed = false;
    QString reason;
    explicit operator bool() const { return installed; }
};

// Puts the downloaded build at `tempCopy` in place of `executable`. Only a
// download that exists with exactly `serverSize` bytes (above 0) is
// installed; an existing executable is first backed up to ".exx"; the new
// build is copied beside the executable and renamed over it in one step; the
// updater file is deleted last. On any failure the executable stays as it was.
InstallResult InstallSlot(const QString& executable, const QString& tempCopy, std::int64_t serverSize);

// The message that refuses the run while a slot's program runs.
const std::array<QString, kSlots>& runningMessages();

// What the run did with one slot.
enum class SlotOutcome {
    Updated, // the server's build is in place
    Current, // nothing to do: the executable is current
    Running, // the program runs
    Failed,  // out of date and not replaced; see the reason
    Absent,  // the register names no such program for this workstation
};

struct SlotReport {
    std::uint8_t slot = 0;
    SlotOutcome outcome = SlotOutcome::Absent;
    QString reason; // for Failed
};

struct CorrectionResult {
    std::vector<SlotReport> reports;

    // No slot failed.
    bool complete() const;
    // "Wykonano korektę Serwera Aktualizacji !", or the incomplete run's
    // message naming the programs that were not replaced.
    QString closingMessage() const;
};

// The first slot whose program runs, -1 when none does: the run is refused
// with that slot's running-program message.
int FirstRunningSlot(const std::array<TStKor, kSlots>& statuses);

// The report of a refused run: each slot as it stands, the out-of-date ones
// failed because a program runs. Nothing is touched.
CorrectionResult RefusedRun(const std::array<TStKor, kSlots>& statuses);

// The report of a run without a loaded register: every slot's status is
// unknown, so every slot failed and nothing is touched.
CorrectionResult UnknownRegisterRun();

// The run after its checks (no program running): for slot 0, 1 and 2, when
// its status is stpAKT, a 500 ms pause, the server's build fetched from
// "//Upgrade/Velmar/" into the temporary folder through `transfer` with the
// account, a fresh look whether its program has been started since (then
// it is not replaced and fails), and InstallSlot. Each slot is reported through `reported` as soon
// as it is done. A failure of the transfer service (no connection, a broken
// session) ends the run at that slot and goes on to the caller.
CorrectionResult CorrectSlots(ftp::TransferService& transfer, const ftp::AccountGiver& giveAccount,
                              std::array<TStKor, kSlots> statuses, const std::array<QString, kSlots>& paths,
                              const std::function<void(const SlotReport&)>& reported);

} // namespace korekta::correction
