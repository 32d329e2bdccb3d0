#include "core/ftp/ftp_listing.h"

#include "core/text/errors.h"
#include "core/text/short_text.h"

#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

namespace korekta::ftp {
namespace {

QString decodeName(const QByteArray& bytes, const QByteArray& charset) {
    const QByteArray cs = charset.toLower();
    if (cs.isEmpty() || cs == "utf-8" || cs == "utf8") {
        return QString::fromUtf8(bytes);
    }
    if (cs == "windows-1250" || cs == "cp1250") {
        return text::fromAnsi(bytes);
    }
    if (auto encoding = QStringConverter::encodingForName(cs.constData())) {
        QStringDecoder decoder(*encoding);
        return decoder.decode(bytes);
    }
    return QString::fromLatin1(bytes); // unknown: 8-bit text
}

} // namespace

QList<FtpListItem> parseMlsd(const QList<QByteArray>& lines) {
    QList<FtpListItem> items;
    for (const QByteArray& raw : lines) {
        QByteArray line = raw;
        while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n')) {
            line.chop(1);
        }
        if (line.trimmed().isEmpty()) {
            continue;
        }
        const qsizetype blank = line.indexOf(' ');
        const QByteArray facts = blank < 0 ? line : line.left(blank);
        const QByteArray name = blank < 0 ? QByteArray() : line.mid(blank + 1);
        FtpListItem item;
        QByteArray charset;
        for (const QByteArray& fact : facts.split(';')) {
            const qsizetype eq = fact.indexOf('=');
            if (eq < 0) {
                continue;
            }
            const QByteArray key = fact.left(eq).toLower();
            const QByteArray value = fact.mid(eq + 1);
            if (key == "type") {
                const QByteArray type = value.toLower();
                item.ItemType = (type == "dir" || type == "cdir" || type == "pdir") ? DirItemType::ditDirectory
                                                                                    : DirItemType::ditFile;
            } else if (key == "size") {
                bool ok = false;
                const qint64 size = value.toLongLong(&ok);
                item.Size = ok && size >= 0 ? size : -1;
            } else if (key == "charset") {
                charset = value;
            }
        }
        item.FileName = decodeName(name, charset);
        items.push_back(item);
    }
    return items;
}

QList<FtpListItem> parseList(const QStringList& lines) {
    // Unix: permissions, links, owner, [group], size, month, day, time or year, name.
    static const QRegularExpression unixLine(QStringLiteral(
        R"(^([-dlbcpsD])[-rwxsStTlL]{9}[.+@]?\s+\d+\s+(?:\S+\s+){1,2}?(\d+)\s+[A-Za-z]{3}\s+\d{1,2}\s+(?:\d{1,2}:\d{2}|\d{4})\s(.*)$)"));
    // DOS/IIS: date, time, <DIR> or size, name.
    static const QRegularExpression dosLine(
        QStringLiteral(R"(^\d{1,2}-\d{1,2}-\d{2,4}\s+\d{1,2}:\d{2}(?:[AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));
    static const QRegularExpression totalLine(QStringLiteral(R"(^total\s+\d+$)"));
    QList<FtpListItem> items;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed().isEmpty() ? QString() : QString(raw).remove(QLatin1Char('\r'));
        if (line.isEmpty() || totalLine.match(line).hasMatch()) {
            continue;
        }
        FtpListItem item;
        if (const auto m = unixLine.match(line); m.hasMatch()) {
            const QChar kind = m.captured(1).at(0);
            item.ItemType = (kind == u'd' || kind == u'D') ? DirItemType::ditDirectory : DirItemType::ditFile;
            item.Size = m.captured(2).toLongLong();
            QString name = m.captured(3);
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
            throw Error(QStringLiteral("No FTP list parsers have been registered."));
        }
        items.push_back(item);
    }
    return items;
}

} // namespace korekta::ftp
