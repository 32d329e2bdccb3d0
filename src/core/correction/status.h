#pragma once

#include <QString>
#include <cstdint>

namespace korekta::correction {

// Status of one system slot (program watched on this workstation).
enum class TStKor : std::uint8_t {
    stpBrak = 0, // no status yet
    stpOK = 1,   // current, or just replaced
    stpAKT = 2,  // out of date, to be replaced ("aktualizacja")
    stpRun = 3,  // the program is running
    stpNULL = 4, // not determined
};

// What a status label shows for a status.
inline QString statusText(TStKor status) {
    switch (status) {
    case TStKor::stpOK:
        return QStringLiteral("OK !");
    case TStKor::stpAKT:
        return QStringLiteral("DO AKTUALIZACJI");
    case TStKor::stpRun:
        return QStringLiteral("URUCHOMIONY");
    case TStKor::stpBrak:
    case TStKor::stpNULL:
        break;
    }
    return QStringLiteral("----");
}

} // namespace korekta::correction
