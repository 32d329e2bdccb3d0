#pragma once

// Program packages between a workstation and the update server: an
// executable packed into a cabinet beside it and uploaded into a server
// folder; a server file downloaded into a local folder and, when it is a
// cabinet, unpacked there; the names of a server folder. The transfer and the
// compression services do the work and show it.

#include "core/compress/compression_service.h"
#include "core/ftp/transfer_service.h"

#include <QString>
#include <QStringList>

namespace korekta::upgrade {

class PackageService {
public:
    // The services must outlive this one; `giveAccount` sets the account on
    // the transfer service right before every transfer.
    PackageService(ftp::TransferService& transfer, compress::CompressionService& compression,
                   ftp::AccountGiver giveAccount);

    // Packs `pPlkExe` into a ".cab" beside it and uploads it into the server
    // folder `pFtpKat`; `FaPlik` receives the server path. True when it was
    // packed without error and uploaded; a package whose packing recorded an
    // error is not sent.
    bool WyslijToFtp(const QString& pPlkExe, const QString& pFtpKat, QString& FaPlik);
    // Downloads `pFtpPlk` into `pKatUnc` (blank: a new "Update" + time stamp
    // folder beside the program) and unpacks a ".cab" there; `LcPlik` receives
    // the local path of the result. False, with `LcPlik` unchanged, when the
    // download failed.
    bool PobierzFromFtp(const QString& pFtpPlk, const QString& pKatUnc, QString& LcPlik);
    // Appends the names of the server folder to `XPlik`.
    void PobListFromFtp(const QString& pKatFtp, QStringList& XPlik);

    // The server folder as sent to: blanks trimmed, ending in "/".
    static QString serverFolder(const QString& text);
    // The local folder of a fetch: `pKatUnc`, or the time-stamped one beside
    // `programFolder`; cut to 255 characters of the code page, with a trailing backslash.
    static QString fetchFolder(const QString& pKatUnc, const QString& programFolder, const QString& timeStamp);
    // The file-name part of a server path.
    static QString serverFileName(const QString& serverPath);
    // The program's own folder in the program's path form ("\" between
    // folders), with a trailing backslash; empty without an application object.
    static QString programFolder();

private:
    ftp::TransferService& transfer_;
    compress::CompressionService& compression_;
    ftp::AccountGiver giveAccount_;
};

} // namespace korekta::upgrade
