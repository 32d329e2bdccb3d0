/*
 * Supplies string helpers: trimming, replacing, token splitting, strict integer reading, path
 * parts, timestamps and escaping of control characters. Several results pass through a short text,
 * which converts to the ANSI code page and caps at 255 characters. Blank checks compare against
 * such capped texts. Splitting takes parts off the front of the remaining text, one separator at a
 * time.
 */
#include "core/text/text_helpers.h"

#include "core/text/errors.h"
#include "core/text/format_settings.h"
#include "core/text/short_text.h"

#include <algorithm>
#include <limits>

namespace korekta::text {
namespace {

constexpr QChar kBlank = QLatin1Char(' ');
constexpr QChar kNul = QChar(u'\0');
const QString kCrLf = QStringLiteral("\r\n");

// Takes the next part off `rest`: the text before the first `sep` (the rest
// becomes what follows it), or the whole rest (the rest becomes empty).
QString takeNextPart(QString& rest, QChar sep) {
    const qsizetype at = rest.indexOf(sep);
    if (at < 0) {
        QString part = rest;
        rest.clear();
        return part;
    }
    QString part = rest.left(at);
    rest = rest.mid(at + 1);
    return part;
}

// The strict decimal conversion: optional sign, then digits, 32-bit range.
int strictToInt(const QString& text) {
    const auto fail = [&text]() { return ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text)); };
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size()) {
        throw fail();
    }
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            throw fail();
        }
        value = value * 10 + (c - u'0');
        // The bound is one above INT_MAX so that "-2147483648" survives here; a positive
        // "2147483648" is refused after the sign is applied.
        if (value > qint64(std::numeric_limits<int>::max()) + 1) {
            throw fail();
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max()) {
        throw fail();
    }
    return static_cast<int>(value);
}

} // namespace

QString ReplicateChar(QChar ch, int count) {
    // Zero or negative counts give an empty text; larger counts give at most 255 characters,
    // converted through the code page.
    if (count <= 0) {
        return QString();
    }
    // Appending one by one and cutting at 255 after each step gives the same
    // as cutting once: the short text never grows past 255.
    return throughShortText(QString(std::min(count, kShortTextMaxLength), ch));
}

// Strips blanks only, not tabs: "  ab  " gives "ab".
QString TrimSpaces(const QString& text) {
    if (text.isEmpty()) {
        return QString();
    }
    qsizetype last = text.size() - 1;
    while (last > 0 && text[last] == kBlank) {
        --last;
    }
    qsizetype first = 0;
    while (first < last && text[first] == kBlank) {
        ++first;
    }
    return text.mid(first, last - first + 1);
}

QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar) {
    QString out = text;
    out.replace(oldChar, newChar, Qt::CaseSensitive);
    return out;
}

QString ReplaceAllText(const QString& text, const QString& oldText, const QString& newText) {
    if (oldText.isEmpty()) {
        return text;
    }
    QString out = text;
    // A replacement that holds the searched text would be found again at once
    // and never end; then the search goes on after each inserted replacement.
    const bool resumeAfter = newText.contains(oldText);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = out.indexOf(oldText, from, Qt::CaseSensitive);
        if (at < 0) {
            return out;
        }
        out.replace(at, oldText.size(), newText);
        // Without resumeAfter the search restarts at 0, so replacing "aa" with "a" in "aaa" gives
        // "aa", then "a". With it, replacing "a" by "ab" in "aa" gives "abab".
        from = resumeAfter ? at + newText.size() : 0;
    }
}

// Scans the original text and copies around the matches, so inserted text is never searched again.
QString ReplaceTextIgnoreCase(const QString& text, const QString& oldText, const QString& newText) {
    if (oldText.isEmpty()) {
        return text;
    }
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(oldText, from, Qt::CaseInsensitive);
        if (at < 0) {
            out += QStringView(text).mid(from);
            return out;
        }
        out += QStringView(text).mid(from, at - from);
        out += newText;
        from = at + oldText.size();
    }
}

// The text must equal a run of blanks or of NULs of its own length. The empty text counts as
// blank, and a text longer than 255 characters never matches the capped comparison string.
bool IsBlank(const QString& text) {
    const int n = static_cast<int>(std::min<qsizetype>(text.size(), std::numeric_limits<int>::max()));
    return text == ReplicateChar(kBlank, n) || text == ReplicateChar(kNul, n);
}

// Accepts digits and the four characters '+', ',', '-' and '.', so "1.5" passes this check.
bool IsNumericText(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'+' && u <= u'.') || (u >= u'0' && u <= u'9');
    });
}

// Non-numeric text gives 0, but text of allowed characters that strictToInt refuses, such as "1.5"
// or "+", raises ConvertError.
int TextToIntOrZero(const QString& text) {
    const QString trimmed = TrimSpaces(text);
    if (!IsNumericText(trimmed)) {
        return 0;
    }
    return strictToInt(TrimSpaces(trimmed));
}

// Counts tokens from 0: TokenAt("a;b;c", 1, ';') gives "b". An index past the last token, or a
// negative one, gives an empty text once the rest turns blank.
QString TokenAt(const QString& text, int index, QChar sep) {
    if (IsBlank(text)) {
        return QString();
    }
    QString rest = text;
    for (int counter = 0;; ++counter) {
        QString token = takeNextPart(rest, sep);
        if (counter == index) {
            return token;
        }
        if (IsBlank(rest)) {
            return QString();
        }
    }
}

// Clears every slot, then fills them from the front. lastIndex ends as the index of the last
// filled slot, or -1 for blank text. A remainder of only blanks or a CRLF ends the split, so
// "a;b;\r\n" fills two slots and sets lastIndex to 1.
void SplitText(const QString& text, QChar sep, SplitParts& parts, int& lastIndex) {
    lastIndex = -1;
    parts.fill(QString());
    if (IsBlank(text)) {
        return;
    }
    QString rest = text;
    int index = 0;
    for (;;) {
        if (index == kSplitSlots - 1) {
            // The last slot takes whatever is left, unsplit, so nothing is lost
            // and nothing is written past the array.
            parts[index] = rest;
            break;
        }
        parts[index] = takeNextPart(rest, sep);
        if (IsBlank(rest) || rest == kCrLf) {
            break;
        }
        ++index;
    }
    lastIndex = index;
}

QString RemoveChar(const QString& text, QChar ch) {
    QString out = text;
    out.remove(ch, Qt::CaseSensitive);
    return out;
}

// Each step goes through a short text, so the result is in the code page and at most 255
// characters long.
QString WithTrailingBackslash(const QString& path) {
    QString s = throughShortText(path);
    s = throughShortText(TrimSpaces(s));
    if (!s.endsWith(QLatin1Char('\\'))) {
        s = throughShortText(s + QLatin1Char('\\'));
    }
    return s;
}

QString TimeStampText() {
    return TimeStampText(QDateTime::currentDateTime());
}

// With the process formats, 2021-05-16 08:30:05 gives "20210516g083005"; at exact midnight only
// "20210516" remains.
QString TimeStampText(const QDateTime& now) {
    QString stamp = text::dateTimeToText(now);
    stamp = RemoveChar(stamp, QLatin1Char('-'));
    stamp = RemoveChar(stamp, QLatin1Char(':'));
    return ReplaceChar(stamp, kBlank, QLatin1Char('g'));
}

// Keeps everything up to and including the last '\' or ':', so "C:\a\b.txt" gives "C:\a\" and
// "C:b.txt" gives "C:"; with neither character, the folder is empty.
QString FolderPart(const QString& path) {
    return path.left(std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':'))) + 1);
}

QString FileNamePart(const QString& path) {
    return path.mid(FolderPart(path).size());
}

// Text that already holds the current separator is returned unchanged. Otherwise the parts are
// reversed and joined with the other character, so under the process settings "16.05.2021" gives
// "2021-05-16".
QString NormalizeDateText(const QString& text) {
    const QChar separator = text::formatSettings().dateSeparator;
    if (text.contains(separator)) {
        return text;
    }
    const bool dashed = text.contains(QLatin1Char('-'));
    SplitParts parts;
    int lastIndex = -1;
    SplitText(text, dashed ? QLatin1Char('-') : QLatin1Char('.'), parts, lastIndex);
    const QChar joiner = dashed ? QLatin1Char('.') : QLatin1Char('-');
    return parts[2] + joiner + parts[1] + joiner + parts[0];
}

QString escapeControls(const QString& text, bool keepLineBreaks) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Printable characters pass. C0 controls, DEL and 0x80–0x9f are escaped: tab, CR and LF by
        // name unless line breaks are kept, the rest as hex, e.g. ESC as "\x1b".
        if (u >= 0x20 && u != 0x7f && !(u >= 0x80 && u < 0xa0)) {
            out += c;
        } else if (keepLineBreaks && (u == u'\r' || u == u'\n')) {
            out += c;
        } else if (u == u'\t') {
            out += QStringLiteral("\\t");
        } else if (u == u'\r') {
            out += QStringLiteral("\\r");
        } else if (u == u'\n') {
            out += QStringLiteral("\\n");
        } else {
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

} // namespace korekta::text
