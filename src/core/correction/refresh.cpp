/*
 * Reads the workstation register and decides for each slot whether its executable is running, out
 * of date or current. LookupWorkstation finds the workstation's address in the register table and
 * fills each slot's path. CheckSlots and SlotStatuses judge each present slot by a running
 * process, then by the file's date against a cut-off. LoadRegister and FetchFile download through
 * the transfer service into the temporary folder, which temporaryFolder refuses when its name does
 * not survive the code-page round trip.
 */
#include "core/correction/refresh.h"

#include "core/ftp/transfer_service.h"
#include "core/probes/probes.h"
#include "core/register/field_text.h"
#include "core/register/mem_table.h"
#include "core/text/errors.h"
#include "core/text/format_settings.h"
#include "core/text/short_text.h"
#include "core/text/text_helpers.h"
#include "platform/files.h"

#include <QVariantList>
#include <algorithm>

namespace korekta::correction {

// Indexed by slot, in step with programNames.
const std::array<QString, kSlots>& registerNames() {
    static const std::array<QString, kSlots> names = {QStringLiteral("RARIROROR ER"), QStringLiteral("DEZURIREV OZ"),
                                                      QStringLiteral("ZURUZAVIR UV")};
    return names;
}

const std::array<QString, kSlots>& programNames() {
    static const std::array<QString, kSlots> names = {QStringLiteral("ZIDOROZOD"), QStringLiteral("VADUDO ZOVA."),
                                                      QStringLiteral("RIVOZODUVUD")};
    return names;
}

// Matches on both system name and address; the path is cleared first, so a miss leaves it empty.
bool FindSystemExe(reg::TMemTable& table, const QString& registerName, const QString& address, QString& path) {
    path.clear();
    if (!table.Locate(QStringLiteral("sys;ip"), QVariantList{registerName, address})) {
        return false;
    }
    path = reg::FieldText(table, QStringLiteral("sexe"));
    return true;
}

// An unknown address leaves isConIP false and the paths and presence flags as they were. A known
// one marks each slot present only when its row exists, with forward slashes turned into
// backslashes.
void LookupWorkstation(reg::TMemTable& table, const QString& address, Workstation& ws) {
    ws.isConIP = false;
    if (!table.Locate(QStringLiteral("ip"), address)) {
        return;
    }
    ws.isConIP = true;
    for (int slot = 0; slot < kSlots; ++slot) {
        ws.present[slot] = true;
        if (FindSystemExe(table, registerNames()[slot], address, ws.paths[slot])) {
            ws.paths[slot] = text::ReplaceTextIgnoreCase(ws.paths[slot], QStringLiteral("/"), QStringLiteral("\\"));
        } else {
            ws.present[slot] = false;
        }
    }
}

// A running program decides before the date. Otherwise the normalized date text is compared as
// text with kCutOffDate, and an earlier text means stpAKT.
TStKor ExecutableStatus(const QString& path) {
    if (probes::IsProcessRunning(text::FileNamePart(path))) {
        return TStKor::stpRun;
    }
    std::int32_t size = 0;
    QDateTime date;
    probes::GetFileSizeAndDate(path, size, date);
    const QString text = text::NormalizeDateText(text::dateToText(date.date()));
    return text < QLatin1String(kCutOffDate) ? TStKor::stpAKT : TStKor::stpOK;
}

void CheckSlots(const Workstation& ws, const std::function<void(std::uint8_t slot, TStKor status)>& decided) {
    const probes::ProcessListScope oneProcessList;
    for (std::uint8_t slot = 0; slot < kSlots; ++slot) {
        if (ws.present[slot]) {
            decided(slot, ExecutableStatus(ws.paths[slot]));
        }
    }
}

std::array<TStKor, kSlots> SlotStatuses(const Workstation& ws) {
    // Slots that are not present keep stpNULL.
    std::array<TStKor, kSlots> statuses{TStKor::stpNULL, TStKor::stpNULL, TStKor::stpNULL};
    CheckSlots(ws, [&statuses](std::uint8_t slot, TStKor status) { statuses[slot] = status; });
    return statuses;
}

QString temporaryFolder() {
    const QString folder = QString::fromStdString(platform::temporaryFolder());
    // The path goes through the workstation's 8-bit code page: a letter it
    // lacks would turn the path into another one.
    if (text::fromAnsi(text::toAnsi(folder)) != folder) {
        throw Error(QStringLiteral("The temporary folder \"%1\" cannot be used: its name has characters outside the "
                                   "workstation's code page.")
                        .arg(folder));
    }
    return text::WithTrailingBackslash(folder);
}

std::int64_t FetchFile(ftp::TransferService& transfer, const ftp::AccountGiver& giveAccount, const QString& remote,
                       const QString& local) {
    // The account is handed over before every download; the size returned is whatever the transfer
    // left in LastRemoteSize.
    giveAccount(transfer);
    transfer.PlikFromFtp(remote, local, false);
    return transfer.LastRemoteSize;
}

void LoadRegister(ftp::TransferService& transfer, const ftp::AccountGiver& giveAccount, reg::TMemTable& table) {
    const QString file = QLatin1String(kRegisterFile);
    const QString local = text::WithTrailingBackslash(temporaryFolder()) + file;
    const std::string native = probes::nativePath(local);
    // The old local copy is deleted first, so the table is not loaded from an earlier run's file.
    if (platform::fileExists(native)) {
        platform::deleteFile(native);
    }
    FetchFile(transfer, giveAccount, QLatin1String(kRemoteFolder) + file, local);
    table.Close();
    table.LoadFromFile(local, reg::StorageFormat::sfXML);
    table.Open();
}

} // namespace korekta::correction
