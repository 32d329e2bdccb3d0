#pragma once

// Interpreting a detailed listing: MLSD facts, or LIST lines in the Unix
// "ls -l" and the DOS/IIS forms.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace korekta::ftp {

enum class DirItemType { ditFile, ditDirectory };

struct FtpListItem {
    QString FileName;
    DirItemType ItemType = DirItemType::ditFile;
    std::int64_t Size = -1;
};

enum class ListingForm { Mlsd, List };

// MLSD lines: facts before the first blank, the name after it; the name's
// bytes are UTF-8 unless a "charset" fact names another character set.
QList<FtpListItem> parseMlsd(const QList<QByteArray>& lines);

// LIST lines already decoded; raises "No FTP list parsers have been
// registered." for a line of neither known form.
QList<FtpListItem> parseList(const QStringList& lines);

} // namespace korekta::ftp
