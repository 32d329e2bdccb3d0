#pragma once

// The refresh logic shared by the main window and korekta-cli: which of the
// three programs this workstation has, where their executables are, and
// whether each is running, out of date or current.

#include "core/correction/status.h"

#include <QString>
#include <array>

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

// The statuses of one refresh: stpNULL for absent slots.
std::array<TStKor, kSlots> SlotStatuses(const Workstation& ws);

} // namespace korekta::correction
