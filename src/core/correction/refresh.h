#pragma once

// The refresh logic shared by the main window and korekta-cli: which of the
// three programs this workstation has, where their executables are, and
// whether each is running, out of date or current.

#include "core/correction/status.h"
#include "core/ftp/transfer_service.h"

#include <QString>
#include <array>
#include <functional>

namespace korekta::reg {
class TMemTable;
}

namespace korekta::correction {

inline constexpr int kSlots = 3;

// The "sys" value of each slot's program in the register.
const std::array<QString, kSlots>& registerNames();
// The program names of the running-program messages.
const std::array<QString, kSlots>& programNames();

// Executables last written before this local date are out of date.
inline constexpr char kCutOffDate[] = "2021-05-16";

// What the register says about this workstation.
struct Workstation {
    bool isConIP = false;
    std::array<bool, kSlots> present{};
    std::array<QString, kSlots> paths; // "\" separated
};

// The first row of the program at the address; its "sexe" as text.
bool FindSystemExe(reg::TMemTable& table, const QString& registerName, const QString& address, QString& path);

// Fills `ws` from the register; when the address has no row only isConIP is
// cleared, and the flags and paths of an earlier lookup stay.
void LookupWorkstation(reg::TMemTable& table, const QString& address, Workstation& ws);

// stpRun when the executable's program runs, else stpAKT when the file was
// last written before the cut-off date (or is missing), else stpOK.
TStKor ExecutableStatus(const QString& path);

// Decides each present slot in order, handing each status to `decided` as
// soon as it is known; one process list serves the whole check. An error of
// the process list ends the check at that slot.
void CheckSlots(const Workstation& ws, const std::function<void(std::uint8_t slot, TStKor status)>& decided);

// The statuses of one refresh: stpNULL for absent slots.
std::array<TStKor, kSlots> SlotStatuses(const Workstation& ws);

// The register's name on the update server and in the temporary folder.
inline constexpr char kRegisterFile[] = "CONC.xml";
// The server folder of the register and the executables.
inline constexpr char kRemoteFolder[] = "//Upgrade/Velmar/";

// The temporary folder ("TEMP"), ending with "\".
QString temporaryFolder();

// Downloads `remote` into `local` through `transfer`, the account given to
// the service right before the transfer; the size the server
// gave, -1 when it gave none.
std::int64_t FetchFile(ftp::TransferService& transfer, const ftp::AccountGiver& giveAccount, const QString& remote,
                       const QString& local);

// The register download: an old local copy in the temporary folder is
// deleted, the server's is fetched, and `table` is closed, loaded from it and
// opened.
void LoadRegister(ftp::TransferService& transfer, const ftp::AccountGiver& giveAccount, reg::TMemTable& table);

} // namespace korekta::correction
