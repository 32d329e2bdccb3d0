/*
 * Moves program packages between local disk and the update server through the injected transfer
 * and compression services. An upload packs the executable into a cabinet beside it and sends it
 * to the normalised server folder. A download prepares the local folder, fetches into it and
 * unpacks cabinets. Every transfer first calls the account giver, so the transfer service carries
 * the current account. The static helpers derive folder and file names and need no instance.
 */
#include "core/upgrade/package_service.h"

#include "core/probes/probes.h"
#include "core/text/short_text.h"
#include "core/text/text_helpers.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <algorithm>

namespace korekta::upgrade {
namespace {

// Where the file-name part of a local path starts: after the last "\", ":"
// or, in the native paths a command line gives, "/".
qsizetype nameStart(const QString& path) {
    // "C:\prog\a.exe" gives max(7, 1, -1) + 1 = 8; a path with none of the three separators gives
    // -1 + 1 = 0, so the whole path is the name.
    return std::max({path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':')),
                     path.lastIndexOf(QLatin1Char('/'))}) +
           1;
}

} // namespace

PackageService::PackageService(ftp::TransferService& transfer, compress::CompressionService& compression,
                               ftp::AccountGiver giveAccount)
    : transfer_(transfer), compression_(compression), giveAccount_(std::move(giveAccount)) {}

QString PackageService::serverFolder(const QString& text) {
    QString folder = text::TrimSpaces(text);
    // " pub/app " becomes "pub/app/"; a folder already ending in "/" gains nothing.
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    return folder;
}

QString PackageService::fetchFolder(const QString& pKatUnc, const QString& programFolder, const QString& timeStamp) {
    // With a blank pKatUnc and program folder "C:\prog\", this gives
    // "C:\prog\Update20210516g083005"; the trailing backslash is added after the short-text cut.
    const QString folder = text::IsBlank(pKatUnc)
                               ? text::WithTrailingBackslash(programFolder) + QStringLiteral("Update") + timeStamp
                               : pKatUnc;
    return text::WithTrailingBackslash(text::throughShortText(folder));
}

QString PackageService::serverFileName(const QString& serverPath) {
    // A "//" becomes a drive root first, then each remaining "/" becomes "\", so FileNamePart can
    // split at them: "/pub/a.cab" becomes "\pub\a.cab" and yields "a.cab".
    QString path = text::ReplaceAllText(serverPath, QStringLiteral("//"), QStringLiteral("c:\\"));
    path = text::ReplaceAllText(path, QStringLiteral("/"), QStringLiteral("\\"));
    return text::FileNamePart(path);
}

QString PackageService::programFolder() {
    if (QCoreApplication::instance() == nullptr) {
        return QString();
    }
    // Qt gives the application folder with "/" separators, so they are turned into "\" to match
    // the other local paths here.
    return text::WithTrailingBackslash(
        QCoreApplication::applicationDirPath().replace(QLatin1Char('/'), QLatin1Char('\\')));
}

bool PackageService::WyslijToFtp(const QString& pPlkExe, const QString& pFtpKat, QString& FaPlik) {
    const QString folder = serverFolder(pFtpKat);
    const qsizetype start = nameStart(pPlkExe);
    const qsizetype dot = pPlkExe.lastIndexOf(QLatin1Char('.'));
    // A dot counts only inside the name part: "C:\prog\a.exe" becomes "C:\prog\a.cab", while
    // "C:\v1.2\prog" (dot at 4, name from 8) becomes "C:\v1.2\prog.cab".
    const QString cabinet = (dot >= start ? pPlkExe.left(dot) : pPlkExe) + QStringLiteral(".cab");
    const QString cabinetName = cabinet.mid(nameStart(cabinet));
    compression_.CCompres({pPlkExe}, cabinet);
    // FaPlik is filled before the error check, so the caller gets the intended server path even
    // when false is returned.
    FaPlik = folder + cabinetName;
    // Only a package packed without error goes out: an older cabinet beside
    // the executable must never be sent in its place.
    if (compression_.CCompr.LastError() != 0) {
        return false;
    }
    giveAccount_(transfer_);
    transfer_.PlikToFtp(cabinet, folder + cabinetName, false);
    // Success is judged by the local cabinet existing after PlikToFtp returns.
    return platform::fileExists(probes::nativePath(cabinet));
}

bool PackageService::PobierzFromFtp(const QString& pFtpPlk, const QString& pKatUnc, QString& LcPlik) {
    // The stamp is read on each call, so fetches with a blank pKatUnc in different seconds land in
    // different folders.
    const QString folder = fetchFolder(pKatUnc, programFolder(), text::TimeStampText());
    const QString name = serverFileName(pFtpPlk);
    const std::string folderNative = probes::nativePath(folder);
    // Only a missing path is created; a path of any other kind is left as it is.
    if (platform::pathKind(folderNative) == platform::PathKind::Missing) {
        platform::createFolder(folderNative); // one level; a failure shows in the download
    }
    giveAccount_(transfer_);
    const QString local = folder + name;
    const std::string localNative = probes::nativePath(local);
    transfer_.PlikFromFtp(pFtpPlk, local, false);
    // A failed download ends the fetch: nothing is unpacked, nothing is named.
    if (transfer_.LastRemoteSize <= 0 || !platform::fileExists(localNative)) {
        return false;
    }
    QString result = local;
    // The test is case-sensitive and the name must be longer than ".cab" itself, so "A.CAB" and a
    // bare ".cab" are left packed.
    if (name.endsWith(QLatin1String(".cab"), Qt::CaseSensitive) && name.size() > 4) {
        compression_.DCompres(local, folder, result);
    }
    // Only the name part of the unpacked result is kept and placed again under the fetch folder.
    LcPlik = folder + result.mid(nameStart(result));
    return true;
}

void PackageService::PobListFromFtp(const QString& pKatFtp, QStringList& XPlik) {
    giveAccount_(transfer_);
    transfer_.ListFromFtp(pKatFtp, XPlik);
}

} // namespace korekta::upgrade
