#include "core/register/values.h"

#include "core/register/datastore_error.h"
#include "core/text/format_settings.h"
#include "core/text/short_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace korekta::reg {
namespace {

bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Signed integer text of at most `bits` bits: leading blanks, an optional
// sign, then decimal digits or "$"/"0x" and hexadecimal digits. A hexadecimal
// text may use all the bits (it is taken as two's complement).
std::int64_t parseSigned(const QString& text, int bits) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) {
        throw notAnInteger(text);
    }
    const unsigned __int128 limit = base == 16 ? (static_cast<unsigned __int128>(1) << bits) - 1
                                               : (static_cast<unsigned __int128>(1) << (bits - 1)) - (negative ? 0 : 1);
    unsigned __int128 value = 0;
    for (; i < text.size(); ++i) {
        const int d =
            base == 16 ? hexDigitValue(text[i].unicode()) : (isDigit(text[i]) ? text[i].unicode() - u'0' : -1);
        if (d < 0) {
            throw notAnInteger(text);
        }
        value = value * base + static_cast<unsigned>(d);
        if (value > limit) {
            throw notAnInteger(text);
        }
    }
    if (base == 10) {
        const auto magnitude = static_cast<__int128>(value);
        return static_cast<std::int64_t>(negative ? -magnitude : magnitude);
    }
    // Hexadecimal: two's complement within `bits`, then the sign.
    auto raw = static_cast<std::uint64_t>(value);
    if (bits < 64 && raw >= (std::uint64_t(1) << (bits - 1))) {
        raw -= std::uint64_t(1) << bits; // wraps to the negative value's pattern
    }
    return static_cast<std::int64_t>(negative ? 0 - raw : raw);
}

// A decimal number: optional sign, digits with an optional "." and fraction,
// an optional exponent; blanks around it. Returns the ASCII form or nothing.
std::optional<std::string> decimalAscii(const QString& text) {
    const QString t = text.trimmed();
    std::string out;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        out += char(t[i].unicode());
        ++i;
    }
    int digits = 0;
    while (i < t.size() && isDigit(t[i])) {
        out += char(t[i++].unicode());
        ++digits;
    }
    if (i < t.size() && t[i] == u'.') {
        out += '.';
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            out += char(t[i++].unicode());
            ++digits;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        out += 'e';
        ++i;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
            out += char(t[i++].unicode());
        }
        int expDigits = 0;
        while (i < t.size() && isDigit(t[i])) {
            out += char(t[i++].unicode());
            ++expDigits;
        }
        if (expDigits == 0) {
            return std::nullopt;
        }
    }
    if (i != t.size()) {
        return std::nullopt;
    }
    return out;
}

double parseFloat(const QString& text) {
    const auto ascii = decimalAscii(text);
    if (!ascii) {
        throw notAFloat(text);
    }
    const char* first = ascii->data();
    if (*first == '+') {
        ++first;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(first, ascii->data() + ascii->size(), value);
    if (ec != std::errc() || end != ascii->data() + ascii->size() || !std::isfinite(value)) {
        throw notAFloat(text);
    }
    return value;
}

// An exact decimal: sign, digits and the power of ten they are scaled by.
struct ExactDecimal {
    bool negative = false;
    std::string digits; // without leading zeros; empty for zero
    long exponent = 0;  // value = digits * 10^exponent
};

ExactDecimal parseExact(const QString& text) {
    const auto ascii = decimalAscii(text);
    if (!ascii) {
        throw notAFloat(text);
    }
    ExactDecimal d;
    std::size_t i = 0;
    const std::string& s = *ascii;
    if (s[i] == '-' || s[i] == '+') {
        d.negative = s[i] == '-';
        ++i;
    }
    for (; i < s.size() && s[i] != 'e'; ++i) {
        if (s[i] == '.') {
            continue;
        }
        d.digits += s[i];
    }
    const std::size_t dot = s.find('.');
    const std::size_t e = s.find('e');
    const std::size_t mantissaEnd = e == std::string::npos ? s.size() : e;
    if (dot != std::string::npos) {
        d.exponent = -static_cast<long>(mantissaEnd - dot - 1);
    }
    if (e != std::string::npos) {
        long exp = 0;
        const char* first = s.data() + e + 1;
        if (*first == '+') {
            ++first;
        }
        const auto [end, ec] = std::from_chars(first, s.data() + s.size(), exp);
        if (ec != std::errc() || exp > 100000 || exp < -100000) {
            throw notAFloat(text);
        }
        d.exponent += exp;
    }
    const std::size_t nz = d.digits.find_first_not_of('0');
    d.digits = nz == std::string::npos ? std::string() : d.digits.substr(nz);
    if (d.digits.empty()) {
        d.negative = false;
        d.exponent = 0;
    }
    return d;
}

Currency parseCurrency(const QString& text) {
    ExactDecimal d = parseExact(text);
    // Scale to four decimal places, rounding half away from zero.
    long shift = d.exponent + 4;
    std::string digits = d.digits;
    bool roundUp = false;
    if (shift >= 0) {
        if (!digits.empty()) {
            if (digits.size() + static_cast<std::size_t>(shift) > 19) {
                throw notAFloat(text);
            }
            digits.append(static_cast<std::size_t>(shift), '0');
        }
    } else {
        const std::size_t drop = static_cast<std::size_t>(-shift);
        if (drop > digits.size()) {
            digits.clear();
        } else {
            roundUp = digits[digits.size() - drop] >= '5';
            digits = digits.substr(0, digits.size() - drop);
        }
    }
    if (digits.size() > 19) {
        throw notAFloat(text);
    }
    unsigned __int128 v = 0;
    for (char c : digits) {
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    v += roundUp ? 1 : 0;
    if (v > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max())) {
        throw notAFloat(text);
    }
    const auto scaled = static_cast<std::int64_t>(v);
    return Currency{d.negative ? -scaled : scaled};
}

Decimal parseDecimal(const QString& text) {
    const ExactDecimal d = parseExact(text);
    if (d.digits.empty()) {
        return Decimal{QStringLiteral("0")};
    }
    if (d.exponent > 1000 || d.exponent < -1000) {
        throw notAFloat(text);
    }
    std::string s = d.digits;
    if (d.exponent >= 0) {
        s.append(static_cast<std::size_t>(d.exponent), '0');
    } else {
        const std::size_t frac = static_cast<std::size_t>(-d.exponent);
        if (s.size() <= frac) {
            s.insert(0, frac - s.size() + 1, '0');
        }
        s.insert(s.size() - frac, 1, '.');
        while (s.back() == '0') {
            s.pop_back();
        }
        if (s.back() == '.') {
            s.pop_back();
        }
    }
    return Decimal{(d.negative ? QStringLiteral("-") : QString()) + QString::fromLatin1(s)};
}

// Digit at a fixed position: the format does not check it, so any character
// gives some number and only the calendar check catches the result.
int digitAt(const QString& text, qsizetype i) {
    return text[i].unicode() - u'0';
}
int numberAt(const QString& text, qsizetype from, int count) {
    int v = 0;
    for (int k = 0; k < count; ++k) {
        v = v * 10 + digitAt(text, from + k);
    }
    return v;
}

ConvertError notADateTime(const QString& text) {
    return ConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
}

// The fields of a "DateTime" text: "yyyymmddThhnnss" or eight date digits
// from format 9 on, "yyyymmddhhnnss" before.
DateTimeStamp dateTimeFields(const QString& text, int formatVersion) {
    DateTimeStamp f;
    qsizetype timeAt = -1;
    if (formatVersion >= 9 && text.size() == 15) {
        timeAt = 9;
    } else if (formatVersion < 9 && text.size() == 14) {
        timeAt = 8;
    } else if (text.size() != 8) {
        throw notADateTime(text);
    }
    f.year = numberAt(text, 0, 4);
    f.month = numberAt(text, 4, 2);
    f.day = numberAt(text, 6, 2);
    if (timeAt >= 0) {
        f.hour = numberAt(text, timeAt, 2);
        f.minute = numberAt(text, timeAt + 2, 2);
        f.second = numberAt(text, timeAt + 4, 2);
    }
    return f;
}

QDate checkedDate(int year, int month, int day) {
    const QDate date(year, month, day);
    if (year < 1 || year > 9999 || !date.isValid()) {
        throw invalidDateEncode();
    }
    return date;
}

QTime checkedTime(int hour, int minute, int second) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        throw invalidTimeEncode();
    }
    return QTime(hour, minute, second);
}

QDateTime parseDateTime(const QString& text, int formatVersion) {
    const DateTimeStamp f = dateTimeFields(text, formatVersion);
    if (f == DateTimeStamp{}) {
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); // the zero date-time
    }
    const QDate date = checkedDate(f.year, f.month, f.day);
    return QDateTime(date, checkedTime(f.hour, f.minute, f.second));
}

TimeOfDay parseTime(const QString& text) {
    const bool negative = text.startsWith(u'-');
    const qsizetype at = negative ? 1 : 0;
    // Six digits, checked: any other character would make a number past the
    // 32-bit milliseconds of a time value.
    const bool digits = std::all_of(text.begin() + at, text.end(), [](QChar c) { return isDigit(c); });
    if (text.size() != at + 6 || !digits) {
        throw ConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    }
    const int ms = ((numberAt(text, at, 2) * 60 + numberAt(text, at + 2, 2)) * 60 + numberAt(text, at + 4, 2)) * 1000;
    return TimeOfDay{negative ? -ms : ms};
}

QDate parseDate(const QString& text) {
    if (text.size() != 8) {
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    }
    return checkedDate(numberAt(text, 0, 4), numberAt(text, 4, 2), numberAt(text, 6, 2));
}

QUuid parseGuid(const QString& text) {
    static constexpr int kGroups[] = {8, 4, 4, 4, 12};
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') {
        throw notAGuid(text);
    }
    qsizetype i = 1;
    for (int g = 0; g < 5; ++g) {
        for (int k = 0; k < kGroups[g]; ++k, ++i) {
            if (hexDigitValue(text[i].unicode()) < 0) {
                throw notAGuid(text);
            }
        }
        if (g < 4 && text[i++] != u'-') {
            throw notAGuid(text);
        }
    }
    return QUuid::fromString(text);
}

// General format with `digits` significant digits, the exponent written as
// the workstations write it: "1E20", "1.5E-7".
QString floatText(double v, int digits) {
    QString text = QString::number(v, 'g', digits);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0) {
        return text;
    }
    QString exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith(QLatin1Char('-'));
    exponent.remove(0, exponent.startsWith(QLatin1Char('+')) || negative ? 1 : 0);
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) {
        exponent.remove(0, 1);
    }
    return text.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
}

QString padded(std::int64_t v, int width) {
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

} // namespace

std::int32_t parseInteger(const QString& text) {
    return static_cast<std::int32_t>(parseSigned(text, 32));
}

std::uint32_t parseLongWord(const QString& text) {
    // An Integer taken as unsigned: "-1" is 4294967295.
    return static_cast<std::uint32_t>(parseInteger(text));
}

bool parseBoolean(const QString& text) {
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

Interval parseInterval(const QString& text) {
    Interval iv;
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'-') {
        iv.negative = true;
        ++i;
    }
    if (i >= text.size() || text[i] != u'P') {
        throw dserr::invalidInterval(text);
    }
    ++i;
    // Parts in their order: years, months, days, (T) hours, minutes, seconds, fraction.
    enum Part { kY, kMo, kD, kH, kMi, kS, kF, kParts };
    bool seen[kParts] = {};
    std::int64_t* partSlots[kParts] = {&iv.years,   &iv.months,  &iv.days,    &iv.hours,
                                       &iv.minutes, &iv.seconds, &iv.fraction};
    int last = -1;
    bool inTime = false;
    while (i < text.size()) {
        if (!inTime && text[i] == u'T') {
            inTime = true;
            ++i;
            continue;
        }
        qsizetype j = i;
        bool minus = false;
        if (j < text.size() && (text[j] == u'-' || text[j] == u'+')) {
            minus = text[j] == u'-';
            ++j;
        }
        std::int64_t n = 0;
        const qsizetype digitsFrom = j;
        while (j < text.size() && isDigit(text[j])) {
            if (n > (std::numeric_limits<std::int64_t>::max() - 9) / 10) {
                throw dserr::invalidInterval(text);
            }
            n = n * 10 + (text[j].unicode() - u'0');
            ++j;
        }
        if (j == digitsFrom || j >= text.size()) {
            break;
        }
        const char16_t letter = text[j].unicode();
        int part = -1;
        if (!inTime) {
            part = letter == u'Y' ? kY : letter == u'M' ? kMo : letter == u'D' ? kD : -1;
        } else {
            part = letter == u'H'                   ? kH
                   : letter == u'M'                 ? kMi
                   : letter == u'S'                 ? kS
                   : (letter == u'F' && last == kS) ? kF
                                                    : -1;
        }
        if (part < 0 || part <= last) {
            break; // the rest is not read
        }
        seen[part] = true;
        *partSlots[part] = n;
        iv.negative = iv.negative || minus;
        last = part;
        i = j + 1;
    }
    using K = Interval::Kind;
    const int mask =
        (seen[kY] << 0) | (seen[kMo] << 1) | (seen[kD] << 2) | (seen[kH] << 3) | (seen[kMi] << 4) | (seen[kS] << 5);
    switch (mask) {
    case 0:
        iv.kind = K::None;
        break;
    case 0b000001:
        iv.kind = K::Year;
        break;
    case 0b000010:
        iv.kind = K::Month;
        break;
    case 0b000011:
        iv.kind = K::YearToMonth;
        break;
    case 0b000100:
        iv.kind = K::Day;
        break;
    case 0b001000:
        iv.kind = K::Hour;
        break;
    case 0b010000:
        iv.kind = K::Minute;
        break;
    case 0b100000:
        iv.kind = K::Second;
        break;
    case 0b001100:
        iv.kind = K::DayToHour;
        break;
    case 0b011100:
        iv.kind = K::DayToMinute;
        break;
    case 0b111100:
        iv.kind = K::DayToSecond;
        break;
    case 0b011000:
        iv.kind = K::HourToMinute;
        break;
    case 0b111000:
        iv.kind = K::HourToSecond;
        break;
    case 0b110000:
        iv.kind = K::MinuteToSecond;
        break;
    default:
        throw dserr::invalidInterval(text);
    }
    return iv;
}

Value parseValue(FieldType type, const QString& text, int formatVersion) {
    using enum FieldType;
    switch (type) {
    case dtBoolean:
        return parseBoolean(text);
    case dtSByte:
        return std::int64_t(static_cast<std::int8_t>(parseInteger(text)));
    case dtInt16:
        return std::int64_t(static_cast<std::int16_t>(parseInteger(text)));
    case dtInt32:
        return std::int64_t(parseInteger(text));
    case dtInt64:
        return parseSigned(text, 64);
    case dtByte:
        return std::uint64_t(static_cast<std::uint8_t>(parseInteger(text)));
    case dtUInt16:
        return std::uint64_t(static_cast<std::uint16_t>(parseInteger(text)));
    case dtUInt32:
        return std::uint64_t(static_cast<std::uint32_t>(parseSigned(text, 64)));
    case dtUInt64:
        return static_cast<std::uint64_t>(parseSigned(text, 64));
    case dtSingle:
        return double(static_cast<float>(parseFloat(text)));
    case dtDouble:
    case dtExtended:
        return parseFloat(text);
    case dtCurrency:
        return parseCurrency(text);
    case dtBCD:
    case dtFmtBCD:
        return parseDecimal(text);
    case dtDateTime:
        return parseDateTime(text, formatVersion);
    case dtTime:
        return parseTime(text);
    case dtDate:
        return parseDate(text);
    case dtDateTimeStamp:
        return dateTimeFields(text, formatVersion);
    case dtTimeIntervalFull:
    case dtTimeIntervalYM:
    case dtTimeIntervalDS:
        return parseInterval(text);
    case dtAnsiString:
        return text::toAnsi(text);
    case dtWideString:
        return text;
    case dtParentRowRef:
        return RowRef{parseLongWord(text)};
    case dtGUID:
        return parseGuid(text);
    default:
        return std::monostate{};
    }
}

QByteArray decodeHex(QByteArrayView hex) {
    QByteArray out(hex.size() / 2, Qt::Uninitialized);
    for (qsizetype k = 0; k < out.size(); ++k) {
        const int hi = hexDigitValue(static_cast<unsigned char>(hex[2 * k]));
        const int lo = hexDigitValue(static_cast<unsigned char>(hex[2 * k + 1]));
        out[k] = (hi < 0 || lo < 0) ? char(0) : static_cast<char>(hi * 16 + lo);
    }
    return out;
}

Value blobValue(FieldType type, QByteArray bytes) {
    using enum FieldType;
    switch (type) {
    case dtWideMemo:
    case dtXML:
    case dtWideHMemo: {
        QString text(bytes.size() / 2, Qt::Uninitialized);
        for (qsizetype k = 0; k < text.size(); ++k) {
            text[k] = QChar(char16_t(static_cast<unsigned char>(bytes[2 * k]) |
                                     (static_cast<unsigned char>(bytes[2 * k + 1]) << 8)));
        }
        return text;
    }
    default:
        return bytes;
    }
}

QString valueToText(FieldType type, const Value& value) {
    using enum FieldType;
    return std::visit(
        [type](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return QString();
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? QStringLiteral("True") : QStringLiteral("False");
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
                return QString::number(v);
            } else if constexpr (std::is_same_v<T, double>) {
                return floatText(v, type == dtSingle ? 7 : 15);
            } else if constexpr (std::is_same_v<T, Currency>) {
                const std::uint64_t mag = v.scaled < 0 ? 0 - static_cast<std::uint64_t>(v.scaled) : v.scaled;
                QString s = QString::number(mag / 10000);
                if (const std::uint64_t frac = mag % 10000; frac != 0) {
                    QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
                    while (f.endsWith(QLatin1Char('0'))) {
                        f.chop(1);
                    }
                    s += QLatin1Char('.') + f;
                }
                return (v.scaled < 0 ? QStringLiteral("-") : QString()) + s;
            } else if constexpr (std::is_same_v<T, Decimal>) {
                return v.text;
            } else if constexpr (std::is_same_v<T, QDateTime>) {
                return text::dateTimeToText(v);
            } else if constexpr (std::is_same_v<T, TimeOfDay>) {
                const std::int64_t ms = std::abs(std::int64_t(v.ms));
                if (v.ms >= 0 && ms < 86400000) {
                    return text::timeToText(QTime::fromMSecsSinceStartOfDay(int(ms)));
                }
                return (v.ms < 0 ? QStringLiteral("-") : QString()) + padded(ms / 3600000, 2) + QLatin1Char(':') +
                       padded(ms / 60000 % 60, 2) + QLatin1Char(':') + padded(ms / 1000 % 60, 2);
            } else if constexpr (std::is_same_v<T, QDate>) {
                return text::dateToText(v);
            } else if constexpr (std::is_same_v<T, DateTimeStamp>) {
                const QDate d(v.year, v.month, v.day);
                const QTime t(v.hour, v.minute, v.second);
                if (d.isValid() && t.isValid()) {
                    return text::dateTimeToText(QDateTime(d, t));
                }
                return padded(v.year, 4) + QLatin1Char('-') + padded(v.month, 2) + QLatin1Char('-') + padded(v.day, 2) +
                       QLatin1Char(' ') + padded(v.hour, 2) + QLatin1Char(':') + padded(v.minute, 2) +
                       QLatin1Char(':') + padded(v.second, 2);
            } else if constexpr (std::is_same_v<T, Interval>) {
                QString s = v.negative ? QStringLiteral("-P") : QStringLiteral("P");
                const auto part = [&s](std::int64_t n, char letter, bool present) {
                    if (present) {
                        s += QString::number(n) + QLatin1Char(letter);
                    }
                };
                part(v.years, 'Y', v.years != 0);
                part(v.months, 'M', v.months != 0);
                part(v.days, 'D', v.days != 0);
                if (v.hours != 0 || v.minutes != 0 || v.seconds != 0 || v.fraction != 0) {
                    s += QLatin1Char('T');
                    part(v.hours, 'H', v.hours != 0);
                    part(v.minutes, 'M', v.minutes != 0);
                    part(v.seconds, 'S', v.seconds != 0 || v.fraction != 0);
                    part(v.fraction, 'F', v.fraction != 0);
                }
                return s;
            } else if constexpr (std::is_same_v<T, QString>) {
                return v;
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                return text::fromAnsi(v);
            } else if constexpr (std::is_same_v<T, QUuid>) {
                return v.toString(QUuid::WithBraces).toUpper();
            } else {
                static_assert(std::is_same_v<T, RowRef>);
                return QString::number(v.rowId);
            }
        },
        value);
}

} // namespace korekta::reg
