#pragma once

// Interpreting a detailed listing: MLSD facts, or LIST lines in the Unix
// "ls -l" and the DOS/IIS forms.

#include "core/text/errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace korekta::ftp {

enum class DirItemType { ditFile, ditDirectory };

struct FtpListItem {
    QString FileName;
    DirItemType ItemType = DirItemType::ditFile;
    std::int64_t Size = -1;
};

enum class ListingForm { Mlsd, List };

// One MLSD line: facts before the first blank, the name after it; the
// name's bytes are UTF-8 unless a "charset" fact names another character set.
// Nothing for a blank line.
std::optional<FtpListItem> parseMlsdLine(QByteArray line);

// One LIST line already decoded; nothing for a blank or "total" line.
// Both raise FtpUnreadableListing for a line they cannot read.
std::optional<FtpListItem> parseListLine(const QString& raw);

// A listing line that neither form reads (a NUL byte included).
class FtpUnreadableListing : public Error {
public:
    FtpUnreadableListing() : Error(QStringLiteral("No FTP list parsers have been registered.")) {}
};

// Whole LIST listings, line by line as above.
QList<FtpListItem> parseList(const QStringList& lines);

// Builds the entries of a listing from its bytes as they arrive. It keeps
// one partial line and the entries, never the listing itself, and refuses a
// listing past 64 MiB, a line past 64 KiB, and entries that would take more
// than four times the listing's bytes (with 1 MiB to spare for small ones).
class ListingBuilder {
public:
    static constexpr qsizetype kMaxListing = 64 * 1024 * 1024;
    static constexpr qsizetype kMaxLine = 64 * 1024;
    static constexpr qsizetype kSpareMemory = 1024 * 1024;

    // LIST lines are decoded as UTF-8 or as 8-bit text.
    ListingBuilder(ListingForm form, bool utf8);
    void feed(const char* data, qsizetype length);
    // The last line, when it has no line feed.
    void finish();

    QList<FtpListItem> takeItems() { return std::move(items_); }
    // The first line that could not be read, as the error to raise; empty
    // when every line was read.
    const QString& error() const { return error_; }

private:
    void addLine(QByteArray line);

    ListingForm form_;
    bool utf8_;
    QByteArray partial_;
    qsizetype received_ = 0;
    qsizetype itemMemory_ = 0;
    QList<FtpListItem> items_;
    QString error_;
};

} // namespace korekta::ftp
