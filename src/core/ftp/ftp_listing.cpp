/*
 * Turns listing bytes into FtpListItem entries. ListingBuilder::feed splits arriving bytes at line
 * feeds and keeps only the unfinished line; addLine hands each complete line either to
 * parseMlsdLine or, once decoded, to parseListLine. finish must be called after the data ends so
 * that a last line without a line feed is read. The first unreadable line stores its message in
 * error_ and drops every entry, while later bytes still count toward the size limit. parseList
 * applies parseListLine to lines that are already decoded.
 */
#include "core/ftp/ftp_listing.h"

#include "core/text/errors.h"
#include "core/text/short_text.h"

#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>
#include <cstring>
#include <utility>

namespace korekta::ftp {
namespace {

QString decodeName(const QByteArray& bytes, const QByteArray& charset) {
    const QByteArray cs = charset.toLower();
    // Charset names are compared lowercased, so "UTF-8" and "utf8" take the same path; an empty
    // charset, meaning no charset fact, is also read as UTF-8.
    if (cs.isEmpty() || cs == "utf-8" || cs == "utf8") {
        return QString::fromUtf8(bytes);
    }
    if (cs == "windows-1250" || cs == "cp1250") {
        return text::fromAnsi(bytes);
    }
    // Any other name that QStringConverter recognises is decoded by Qt.
    if (auto encoding = QStringConverter::encodingForName(cs.constData())) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(bytes);
    }
    return QString::fromLatin1(bytes); // unknown: 8-bit text
}

} // namespace

std::optional<FtpListItem> parseMlsdLine(QByteArray line) {
    // Strips every trailing CR and LF, so a line parses the same with or without its terminator.
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n')) {
        line.chop(1);
    }
    if (line.trimmed().isEmpty()) {
        return std::nullopt;
    }
    if (line.contains('\0')) {
        throw FtpUnreadableListing();
    }
    // Only the first blank separates facts from name, so the name keeps its own blanks:
    // "type=file;size=5; my file.txt" gives facts "type=file;size=5;" and name "my file.txt". With
    // no blank, the name is empty.
    const qsizetype blank = line.indexOf(' ');
    const QByteArray facts = blank < 0 ? line : line.left(blank);
    const QByteArray name = blank < 0 ? QByteArray() : line.mid(blank + 1);
    FtpListItem item;
    QByteArray charset;
    for (const QByteArray& fact : facts.split(';')) {
        const qsizetype eq = fact.indexOf('=');
        // Pieces without '=', such as the empty piece after a trailing ';', are skipped.
        if (eq < 0) {
            continue;
        }
        const QByteArray key = fact.left(eq).toLower();
        const QByteArray value = fact.mid(eq + 1);
        if (key == "type") {
            const QByteArray type = value.toLower();
            // cdir and pdir, the current and parent folder entries, count as directories; any
            // other type value becomes a file.
            item.ItemType =
                (type == "dir" || type == "cdir" || type == "pdir") ? DirItemType::ditDirectory : DirItemType::ditFile;
        } else if (key == "size") {
            bool ok = false;
            const qint64 size = value.toLongLong(&ok);
            // A size that does not parse, or a negative one, leaves -1, the same as having no size
            // fact.
            item.Size = ok && size >= 0 ? size : -1;
        } else if (key == "charset") {
            charset = value;
        }
    }
    item.FileName = decodeName(name, charset);
    return item;
}

std::optional<FtpListItem> parseListLine(const QString& raw) {
    // Unix: permissions, links, owner, [group], size, month, day, time or year, name.
    static const QRegularExpression unixLine(QStringLiteral(
        R"(^([-dlbcpsD])[-rwxsStTlL]{9}[.+@]?\s+\d+\s+(?:\S+\s+){1,2}?(\d+)\s+[A-Za-z]{3}\s+\d{1,2}\s+(?:\d{1,2}:\d{2}|\d{4})\s(.*)$)"));
    // DOS/IIS: date, time, <DIR> or size, name.
    static const QRegularExpression dosLine(
        QStringLiteral(R"(^\d{1,2}-\d{1,2}-\d{2,4}\s+\d{1,2}:\d{2}(?:[AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));
    static const QRegularExpression totalLine(QStringLiteral(R"(^total\s+\d+$)"));
    // A blank line becomes empty. Otherwise CRs are removed anywhere in the line, not only at its
    // end.
    const QString line = raw.trimmed().isEmpty() ? QString() : QString(raw).remove(QLatin1Char('\r'));
    if (line.isEmpty() || totalLine.match(line).hasMatch()) {
        return std::nullopt;
    }
    if (line.contains(QChar(0))) {
        throw FtpUnreadableListing();
    }
    FtpListItem item;
    // The Unix form is tried first. Its owner and group part takes one column, then two, and the
    // size is the number just before the three-letter month.
    if (const auto m = unixLine.match(line); m.hasMatch()) {
        const QChar kind = m.captured(1).at(0);
        item.ItemType = (kind == u'd' || kind == u'D') ? DirItemType::ditDirectory : DirItemType::ditFile;
        item.Size = m.captured(2).toLongLong();
        QString name = m.captured(3);
        // For a link ('l'), the " -> target" suffix is cut, so "lib -> usr/lib" becomes "lib";
        // links count as files.
        if (kind == u'l') {
            const qsizetype arrow = name.indexOf(QStringLiteral(" -> "));
            if (arrow >= 0) {
                name.truncate(arrow);
            }
        }
        item.FileName = name;
    } else if (const auto d = dosLine.match(line); d.hasMatch()) {
        const bool folder = d.captured(1) == QLatin1String("<DIR>");
        item.ItemType = folder ? DirItemType::ditDirectory : DirItemType::ditFile;
        item.Size = folder ? -1 : d.captured(1).toLongLong();
        item.FileName = d.captured(2);
    } else {
        // A line that matches neither form raises, and ListingBuilder then discards the whole
        // listing.
        throw FtpUnreadableListing();
    }
    return item;
}

QList<FtpListItem> parseList(const QStringList& lines) {
    QList<FtpListItem> items;
    for (const QString& line : lines) {
        // An unreadable line raises out of the loop, so no partial list is returned.
        if (auto item = parseListLine(line)) {
            items.push_back(std::move(*item));
        }
    }
    return items;
}

ListingBuilder::ListingBuilder(ListingForm form, bool utf8) : form_(form), utf8_(utf8) {}

void ListingBuilder::feed(const char* data, qsizetype length) {
    // Every byte fed is counted before splitting, so the 64 MiB limit also covers lines that
    // arrive after an error.
    received_ += length;
    if (received_ > kMaxListing) {
        throw Error(QStringLiteral("Listing too long."));
    }
    const char* end = data + length;
    while (data < end) {
        const char* lf = static_cast<const char*>(std::memchr(data, '\n', std::size_t(end - data)));
        const qsizetype piece = (lf ? lf : end) - data;
        // The limit is checked before appending, so partial_ never grows past kMaxLine. A 70 KiB
        // piece with no line feed fails at once; a 10 KiB piece is appended and waits for more.
        if (partial_.size() + piece > kMaxLine) {
            throw Error(QStringLiteral("Listing line too long."));
        }
        partial_.append(data, piece);
        if (!lf) {
            break;
        }
        // std::exchange passes the finished line on and leaves partial_ empty for the next one.
        addLine(std::exchange(partial_, QByteArray()));
        data = lf + 1;
    }
}

void ListingBuilder::finish() {
    if (!partial_.isEmpty()) {
        addLine(std::exchange(partial_, QByteArray()));
    }
}

void ListingBuilder::addLine(QByteArray line) {
    if (!error_.isEmpty()) {
        return; // the listing is unusable already; only its size still counts
    }
    // Only one CR is removed here; the parsers strip the rest.
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    if (line.isEmpty()) {
        return;
    }
    try {
        std::optional<FtpListItem> item;
        if (form_ == ListingForm::Mlsd) {
            item = parseMlsdLine(line);
        } else {
            // NUL is checked on the raw bytes, before they are decoded to text.
            if (line.contains('\0')) {
                throw FtpUnreadableListing();
            }
            item = parseListLine(utf8_ ? QString::fromUtf8(line) : QString::fromLatin1(line));
        }
        if (!item) {
            return;
        }
        // An entry's slot in the list, room for the list's growth, and its
        // name's own block.
        constexpr qsizetype kEntryCost = 2 * qsizetype(sizeof(FtpListItem)) + 48;
        // Names are counted at two bytes per character. For example, a 10-character name adds
        // kEntryCost + 20, and the total must stay within four times the bytes received plus 1
        // MiB, so a stream of tiny lines that yields many entries fails.
        itemMemory_ += kEntryCost + 2 * item->FileName.size();
        if (itemMemory_ > 4 * received_ + kSpareMemory) {
            throw Error(QStringLiteral("Listing has too many entries for its size."));
        }
        items_.push_back(std::move(*item));
    } catch (const FtpUnreadableListing& e) {
        error_ = e.message();
        items_.clear();
        // squeeze releases the list's storage, since the entries will not be used.
        items_.squeeze();
    }
}

} // namespace korekta::ftp
