/*
 * Converts between the store's text forms and the typed Value variant. parseValue reads the file's
 * forms (compact "yyyymmdd" dates, "$" or "0x" hexadecimal integers, "P…" intervals) by column
 * type and file format version. valueFromText reads the forms used for keys and display, trying
 * the display formats first and otherwise falling back to parseValue. valueToText turns a value
 * into display text. The float, currency and decimal readers all share the one scanner scanNumber.
 * Every failure is raised by throwing ConvertError or EDataStoreException.
 */
#include "core/register/values.h"

#include "core/register/datastore_error.h"
#include "core/text/format_settings.h"
#include "core/text/short_text.h"

#include <QRegularExpression>
#include <QStringList>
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
    // Only spaces are skipped, and only before the sign. Anything after the digits, blanks
    // included, makes the text fail.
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
    // A text with nothing after its prefix, such as "-" or "$", is refused.
    if (i == text.size()) {
        throw notAnInteger(text);
    }
    // This is the largest magnitude accepted. With 32 bits, decimal text allows 2147483647, or
    // 2147483648 when negative, and hexadecimal allows 0xFFFFFFFF. The 128-bit type lets the
    // 64-bit hexadecimal limit 2^64-1 be computed without overflow.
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
        // The value is checked after every digit, so the accumulator never exceeds limit × 16 +
        // 15, well inside 128 bits.
        if (value > limit) {
            throw notAnInteger(text);
        }
    }
    if (base == 10) {
        const auto magnitude = static_cast<__int128>(value);
        // Negating in 128 bits and then narrowing makes -2147483648 and the 64-bit minimum come
        // out exactly.
        return static_cast<std::int64_t>(negative ? -magnitude : magnitude);
    }
    // Hexadecimal: two's complement within `bits`, then the sign.
    auto raw = static_cast<std::uint64_t>(value);
    // Example with 32 bits and "$FFFFFFFF": raw 4294967295 is at least 2^31, so 2^32 is subtracted
    // with wrap-around, giving the pattern of -1. For 64 bits the cast alone does this.
    if (bits < 64 && raw >= (std::uint64_t(1) << (bits - 1))) {
        raw -= std::uint64_t(1) << bits; // wraps to the negative value's pattern
    }
    // A leading "-" negates the pattern, so "-$FFFFFFFF" with 32 bits gives 1.
    return static_cast<std::int64_t>(negative ? 0 - raw : raw);
}

// A decimal number as written: an optional sign, digits with an optional
// "." and fraction, an optional exponent, blanks around it. The one scanner
// of every number type ("Double", "Currency", the BCD types).
struct ScannedNumber {
    bool negative = false;
    std::string digits;     // significant digits, no leading zeros; empty for zero
    long long exponent = 0; // value = digits * 10^exponent
};

std::optional<ScannedNumber> scanNumber(const QString& text) {
    // Surrounding whitespace of any kind is trimmed here, unlike in parseSigned.
    const QString t = text.trimmed();
    ScannedNumber n;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        n.negative = t[i] == u'-';
        ++i;
    }
    int mantissaDigits = 0;
    long long fractionDigits = 0;
    bool inFraction = false;
    for (; i < t.size(); ++i) {
        // Only the first "." opens the fraction. A second "." stops the digit loop and then fails
        // the end-of-text check.
        if (t[i] == u'.' && !inFraction) {
            inFraction = true;
            continue;
        }
        if (!isDigit(t[i])) {
            break;
        }
        ++mantissaDigits;
        fractionDigits += inFraction ? 1 : 0;
        // Leading zeros count as mantissa digits but are not stored. For "0.05", digits is "5",
        // fractionDigits is 2, and the exponent becomes -2.
        if (!n.digits.empty() || t[i] != u'0') {
            n.digits += char(t[i].unicode());
        } else if (inFraction) {
            continue; // a leading zero of the fraction only moves the point
        }
    }
    // A lone "." or a bare sign has no digits and is refused, while ".5" and "5." are accepted.
    if (mantissaDigits == 0) {
        return std::nullopt;
    }
    // Exponents far past any type's range are clamped: they fail or give zero all the same.
    constexpr long long kExponentCap = 1000000;
    long long exponent = 0;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
            negativeExponent = t[i] == u'-';
            ++i;
        }
        int exponentDigits = 0;
        for (; i < t.size() && isDigit(t[i]); ++i, ++exponentDigits) {
            // Capping the exponent at each digit keeps a long run of exponent digits from
            // overflowing.
            exponent = std::min(kExponentCap, exponent * 10 + (t[i].unicode() - u'0'));
        }
        if (exponentDigits == 0) {
            return std::nullopt;
        }
        exponent = negativeExponent ? -exponent : exponent;
    }
    if (i != t.size()) {
        return std::nullopt;
    }
    // Example "12.50e1": digits "1250", exponent 1 - 2 = -1. Removing the trailing zero gives
    // digits "125" and exponent 0, i.e. 125.
    n.exponent = exponent - fractionDigits;
    while (!n.digits.empty() && n.digits.back() == '0') {
        n.digits.pop_back(); // trailing zeros of the mantissa only scale it
        ++n.exponent;
    }
    if (n.digits.empty()) {
        // Zero, however it is written, ends with empty digits and exponent 0; only the sign
        // remains.
        n.exponent = 0;
    }
    return n;
}

// A binary floating-point value of type T, correctly rounded; a text outside
// T's range is refused like any other that is no number.
template <class T> T parseBinaryFloat(const QString& text) {
    const auto n = scanNumber(text);
    if (!n) {
        throw notAFloat(text);
    }
    if (n->digits.empty()) {
        // "-0" keeps its negative zero.
        return n->negative ? -T(0) : T(0);
    }
    // Builds a canonical ASCII form such as "125e0", so std::from_chars does the correctly rounded
    // conversion independently of the locale.
    const std::string ascii = n->digits + 'e' + std::to_string(n->exponent);
    T value = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // A range error from std::from_chars, a partial read or a non-finite result all count as not a
    // number.
    if (ec != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value)) {
        throw notAFloat(text);
    }
    return n->negative ? -value : value;
}

Currency parseCurrency(const QString& text) {
    const auto n = scanNumber(text);
    if (!n) {
        throw notAFloat(text);
    }
    // Scaled to four decimal places, rounding half away from zero; the
    // magnitude may reach 2^63 when the sign makes it the smallest value.
    const long long shift = n->exponent + 4;
    std::string digits = n->digits;
    bool roundUp = false;
    if (shift >= 0) {
        if (!digits.empty()) {
            // Digit strings longer than 19 cannot fit 2^63, so they fail before accumulation.
            if (shift > 19 || digits.size() + std::size_t(shift) > 19) {
                throw notAFloat(text);
            }
            digits.append(std::size_t(shift), '0');
        }
    } else if (std::size_t(-shift) > digits.size()) {
        // Only a digit directly after the fourth decimal place can round up. "0.000005" has its
        // only digit two places beyond that and gives 0, while "0.00005" gives 0.0001.
        digits.clear();
    } else {
        const std::size_t keep = digits.size() - std::size_t(-shift);
        if (keep > 19) {
            throw notAFloat(text);
        }
        roundUp = digits[keep] >= '5';
        digits.resize(keep);
    }
    unsigned __int128 magnitude = 0;
    for (const char c : digits) {
        magnitude = magnitude * 10 + unsigned(c - '0');
    }
    magnitude += roundUp ? 1 : 0;
    const auto largest =
        static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) + (n->negative ? 1 : 0);
    // A magnitude of 2^63 is allowed only for negatives, where the unsigned negation below yields
    // the int64 minimum.
    if (magnitude > largest) {
        throw notAFloat(text);
    }
    const auto bits = static_cast<std::uint64_t>(magnitude);
    return Currency{static_cast<std::int64_t>(n->negative ? 0 - bits : bits)};
}

Decimal parseDecimal(const QString& text) {
    const auto n = scanNumber(text);
    if (!n) {
        throw notAFloat(text);
    }
    if (n->digits.empty()) {
        // Zero is returned as "0" and loses any sign.
        return Decimal{QStringLiteral("0")};
    }
    // Bounding the exponent keeps the produced text to about a thousand added characters at most.
    if (n->exponent > 1000 || n->exponent < -1000) {
        throw notAFloat(text);
    }
    std::string s = n->digits;
    if (n->exponent >= 0) {
        s.append(std::size_t(n->exponent), '0');
    } else {
        const std::size_t fraction = std::size_t(-n->exponent);
        if (s.size() <= fraction) {
            // Leading zeros are padded so that at least one digit precedes the point: digits "5"
            // with exponent -3 become "0005", then "0.005".
            s.insert(0, fraction - s.size() + 1, '0');
        }
        // The scanner has already removed trailing zeros, so "1.50" becomes "1.5", while "100" is
        // rebuilt from "1" and two appended zeros.
        s.insert(s.size() - fraction, 1, '.');
    }
    return Decimal{(n->negative ? QStringLiteral("-") : QString()) + QString::fromLatin1(s)};
}

// Digit at a fixed position: the format does not check it, so any character
// gives some number and only the calendar check catches the result.
int digitAt(const QString& text, qsizetype i) {
    // A non-digit still gives a number: 'A' yields 17.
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
    // The 15-character form has its time at offset 9, skipping the character at offset 8. The
    // 14-character form has its time at offset 8. An 8-character text is accepted at any version
    // and leaves the time fields zero.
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
    // The year range is checked explicitly, on top of QDate's own validity test.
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
    // All-zero fields stand for the zero date-time. checkedDate would refuse them, since year 0
    // and month 0 are invalid.
    if (f == DateTimeStamp{}) {
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); // the zero date-time
    }
    const QDate date = checkedDate(f.year, f.month, f.day);
    return QDateTime(date, checkedTime(f.hour, f.minute, f.second));
}

TimeOfDay parseTime(const QString& text) {
    // Only "-" is read as a sign; a leading "+" fails the digit check.
    const bool negative = text.startsWith(u'-');
    const qsizetype at = negative ? 1 : 0;
    // Six digits, checked: any other character would make a number past the
    // 32-bit milliseconds of a time value.
    const bool digits = std::all_of(text.begin() + at, text.end(), [](QChar c) { return isDigit(c); });
    if (text.size() != at + 6 || !digits) {
        throw ConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    }
    // Hours are not capped at 23: "-990000" gives -356400000 ms, i.e. minus 99 hours.
    const int ms = ((numberAt(text, at, 2) * 60 + numberAt(text, at + 2, 2)) * 60 + numberAt(text, at + 4, 2)) * 1000;
    return TimeOfDay{negative ? -ms : ms};
}

QDate parseDate(const QString& text) {
    // Only the length is checked here. checkedDate refuses impossible numbers, including those
    // made from non-digit characters.
    if (text.size() != 8) {
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    }
    return checkedDate(numberAt(text, 0, 4), numberAt(text, 4, 2), numberAt(text, 6, 2));
}

QUuid parseGuid(const QString& text) {
    static constexpr int kGroups[] = {8, 4, 4, 4, 12};
    // Only the braced 38-character form with groups of 8, 4, 4, 4 and 12 hexadecimal digits is
    // accepted. QUuid::fromString is reached only after every character has been checked.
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

// The shortest text that reads back as the same value (of the column's own
// precision), with the exponent written as the workstations write it: "1E20", "1.5E-7".
QString floatText(double v, bool single) {
    char buffer[64];
    // std::to_chars without a format gives the shortest text that reads back as the same value.
    // Single columns are printed as float, so 0.1f shows as "0.1" rather than its double
    // expansion.
    const auto result = single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v))
                               : std::to_chars(buffer, buffer + sizeof buffer, v);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0) {
        return text;
    }
    QString exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith(QLatin1Char('-'));
    exponent.remove(0, exponent.startsWith(QLatin1Char('+')) || negative ? 1 : 0);
    // The exponent loses its "+" and leading zeros: "1e+20" becomes "1E20", and "1.5e-07" becomes
    // "1.5E-7".
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0'))) {
        exponent.remove(0, 1);
    }
    return text.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
}

// An interval with every part its kind has, zeros included, so that the
// text reads back as the same kind.
QString intervalText(const Interval& v) {
    using K = Interval::Kind;
    const K k = v.kind;
    // These flags say which parts each kind has. The None kind gives just "P" or "-P".
    const bool y = k == K::Year || k == K::YearToMonth;
    const bool mo = k == K::Month || k == K::YearToMonth;
    const bool d = k == K::Day || k == K::DayToHour || k == K::DayToMinute || k == K::DayToSecond;
    const bool h = k == K::Hour || k == K::DayToHour || k == K::DayToMinute || k == K::DayToSecond ||
                   k == K::HourToMinute || k == K::HourToSecond;
    const bool mi = k == K::Minute || k == K::DayToMinute || k == K::DayToSecond || k == K::HourToMinute ||
                    k == K::HourToSecond || k == K::MinuteToSecond;
    const bool s = k == K::Second || k == K::DayToSecond || k == K::HourToSecond || k == K::MinuteToSecond;
    QString text = v.negative ? QStringLiteral("-P") : QStringLiteral("P");
    const auto part = [&text](bool present, std::int64_t n, char letter) {
        if (present) {
            text += QString::number(n) + QLatin1Char(letter);
        }
    };
    part(y, v.years, 'Y');
    part(mo, v.months, 'M');
    part(d, v.days, 'D');
    // "T" is written only when a time part follows, so a DayToHour of 1 day 2 hours gives
    // "P1DT2H".
    if (h || mi || s) {
        text += QLatin1Char('T');
    }
    part(h, v.hours, 'H');
    part(mi, v.minutes, 'M');
    part(s, v.seconds, 'S');
    // The fraction is written only for kinds with seconds, and only when it is non-zero, e.g.
    // "PT5S3F".
    part(s && v.fraction != 0, v.fraction, 'F');
    return text;
}

QString padded(std::int64_t v, int width) {
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

} // namespace

std::int32_t parseInteger(const QString& text) {
    // parseSigned with 32 bits already wraps hexadecimal text into the signed pattern, so this
    // cast keeps the value.
    return static_cast<std::int32_t>(parseSigned(text, 32));
}

std::uint32_t parseLongWord(const QString& text) {
    // An Integer taken as unsigned: "-1" is 4294967295.
    return static_cast<std::uint32_t>(parseInteger(text));
}

bool parseBoolean(const QString& text) {
    // Any text other than "True" in some letter case, such as "1" or "yes", gives false; it never
    // fails.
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
        // Only the first "T" switches to time parts. A later "T" is not a part and ends reading.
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
            // The check runs before each digit, so n * 10 + 9 can never exceed the int64 maximum.
            if (n > (std::numeric_limits<std::int64_t>::max() - 9) / 10) {
                throw dserr::invalidInterval(text);
            }
            n = n * 10 + (text[j].unicode() - u'0');
            ++j;
        }
        // A part without digits, or without a letter after them, ends reading; the rest is
        // ignored, not refused. "P1Y2" reads as one year.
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
        // Parts must come in increasing order. A repeated or out-of-order letter ends reading, so
        // "P1D1Y" keeps only the day.
        if (part < 0 || part <= last) {
            break; // the rest is not read
        }
        seen[part] = true;
        *partSlots[part] = n;
        // A minus on any one part makes the whole interval negative, while each part keeps only
        // its magnitude.
        iv.negative = iv.negative || minus;
        last = part;
        i = j + 1;
    }
    using K = Interval::Kind;
    // The fraction is not in the mask: it belongs to Second and does not change the kind.
    const int mask =
        (seen[kY] << 0) | (seen[kMo] << 1) | (seen[kD] << 2) | (seen[kH] << 3) | (seen[kMi] << 4) | (seen[kS] << 5);
    switch (mask) {
    // A text where no part was read, such as "P" or "PX", gets the None kind.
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
    // Non-contiguous combinations, such as years with days (0b000101) or months with days
    // (0b000110), are refused.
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
        // Smaller integer types are read as a 32-bit Integer and narrowed by a cast that keeps the
        // low bits, so "-1" for dtByte gives 255.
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
        // Reading 64 bits before keeping the low 32 lets "4294967295" through, which parseInteger
        // would refuse.
        return std::uint64_t(static_cast<std::uint32_t>(parseSigned(text, 64)));
    case dtUInt64:
        // The signed 64-bit reader limits decimal text to the int64 range, while
        // "$FFFFFFFFFFFFFFFF" gives the unsigned maximum.
        return static_cast<std::uint64_t>(parseSigned(text, 64));
    case dtSingle:
        // Single text is rounded as a float and then stored widened to double, which is why
        // valuesEqual gives single columns the looser tolerance.
        return double(parseBinaryFloat<float>(text));
    case dtDouble:
    case dtExtended:
        return parseBinaryFloat<double>(text);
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
        // A DateTimeStamp keeps its raw fields, with no calendar check.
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
        // Row references go through parseLongWord, so "-1" gives 4294967295.
        return RowRef{parseLongWord(text)};
    case dtGUID:
        return parseGuid(text);
    default:
        // Any type not listed, memos and blobs among them, gives null here.
        return std::monostate{};
    }
}

QByteArray decodeHex(QByteArrayView hex) {
    // An odd trailing hexadecimal character is ignored, and each pair containing a non-hexadecimal
    // character becomes a zero byte; "4G" gives one zero byte.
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
        // The bytes are read as little-endian UTF-16 pairs, so 0x41 0x00 gives "A". An odd last
        // byte is dropped.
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
                return floatText(v, type == dtSingle);
            } else if constexpr (std::is_same_v<T, Currency>) {
                // The magnitude is taken in unsigned arithmetic, so the int64 minimum negates
                // without overflow.
                const std::uint64_t mag = v.scaled < 0 ? 0 - static_cast<std::uint64_t>(v.scaled) : v.scaled;
                QString s = QString::number(mag / 10000);
                if (const std::uint64_t frac = mag % 10000; frac != 0) {
                    QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
                    // Example: scaled -12500 has magnitude 12500, integer part "1" and fraction
                    // "2500" trimmed to "25", giving "-1.25".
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
                // Times within one day use the display format. Negative or longer ones are written
                // as "[-]HH:MM:SS" with at least two hour digits, so -90000000 ms gives
                // "-25:00:00".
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
                // Stamps forming a real date and time use the display format. Any other stamp is
                // printed field by field, so, for instance, a month of 13 stays visible.
                if (d.isValid() && t.isValid()) {
                    return text::dateTimeToText(QDateTime(d, t));
                }
                return padded(v.year, 4) + QLatin1Char('-') + padded(v.month, 2) + QLatin1Char('-') + padded(v.day, 2) +
                       QLatin1Char(' ') + padded(v.hour, 2) + QLatin1Char(':') + padded(v.minute, 2) +
                       QLatin1Char(':') + padded(v.second, 2);
            } else if constexpr (std::is_same_v<T, Interval>) {
                return intervalText(v);
            } else if constexpr (std::is_same_v<T, QString>) {
                return v;
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                return text::fromAnsi(v);
            } else if constexpr (std::is_same_v<T, QUuid>) {
                // GUIDs are printed with braces, in upper case.
                return v.toString(QUuid::WithBraces).toUpper();
            } else {
                // Adding a variant alternative without a branch here stops compilation at this
                // assertion.
                static_assert(std::is_same_v<T, RowRef>);
                return QString::number(v.rowId);
            }
        },
        value);
}

namespace {

// "[-]H+:MM:SS", the form of a time value that is negative or past a day.
std::optional<TimeOfDay> longTime(const QString& text) {
    const bool negative = text.startsWith(u'-');
    const QStringList parts = text.mid(negative ? 1 : 0).split(u':');
    // The hours may have one to three digits, i.e. up to 999; minutes and seconds need exactly two
    // digits each and at most 59.
    if (parts.size() != 3 || parts[0].isEmpty() || parts[0].size() > 3 || parts[1].size() != 2 ||
        parts[2].size() != 2) {
        return std::nullopt;
    }
    int values[3] = {};
    for (int k = 0; k < 3; ++k) {
        if (!std::all_of(parts[k].begin(), parts[k].end(), isDigit)) {
            return std::nullopt;
        }
        values[k] = parts[k].toInt();
    }
    if (values[1] > 59 || values[2] > 59) {
        return std::nullopt;
    }
    const int ms = ((values[0] * 60 + values[1]) * 60 + values[2]) * 1000;
    return TimeOfDay{negative ? -ms : ms};
}

// "YYYY-MM-DD hh:mm:ss" field by field, without a calendar check.
std::optional<DateTimeStamp> stampFields(const QString& text) {
    // The pattern requires exact digit counts and single separators but checks no ranges, so a
    // month of 13 passes.
    static const QRegularExpression form(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})$)"));
    const auto m = form.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return DateTimeStamp{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                         m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()};
}

} // namespace

Value valueFromText(FieldType type, const QString& text) {
    using enum FieldType;
    switch (type) {
    case dtBoolean:
        // Unlike parseBoolean, any text other than "True" or "False" fails here.
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            return false;
        }
        throw ConvertError(QStringLiteral("'%1' is not a valid Boolean value").arg(text));
    case dtDate:
        if (const auto d = text::textToDate(text)) {
            return *d;
        }
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    case dtDateTime:
        if (const auto dt = text::textToDateTime(text)) {
            return *dt;
        }
        throw notADateTime(text);
    case dtDateTimeStamp:
        // The display form is tried first. The field form comes after and also keeps stamps that
        // no calendar accepts.
        if (const auto dt = text::textToDateTime(text)) {
            const QDate d = dt->date();
            const QTime t = dt->time();
            return DateTimeStamp{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
        }
        if (const auto fields = stampFields(text)) {
            return *fields;
        }
        throw notADateTime(text);
    case dtTime:
        if (const auto t = text::textToTime(text)) {
            return TimeOfDay{t->msecsSinceStartOfDay()};
        }
        // The display time is tried first, then the long form for negative times or those longer
        // than a day.
        if (const auto t = longTime(text)) {
            return *t;
        }
        throw ConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    case dtMemo:
    case dtHMemo:
    case dtByteString:
    case dtBlob:
    case dtHBlob:
    case dtHBFile:
        // Byte-oriented memo and blob types store the text converted to Ansi bytes.
        return text::toAnsi(text);
    case dtWideMemo:
    case dtWideHMemo:
    case dtXML:
        return text;
    case dtParentRowRef: {
        // The row ID as shown: unsigned, up to 4294967295.
        bool ok = false;
        const uint id = text.toUInt(&ok);
        // Text that toUInt refuses goes through parseValue, which also accepts "$" hexadecimal and
        // negative Integers; "-1" gives 4294967295.
        return ok ? Value(RowRef{id}) : parseValue(type, text, 15);
    }
    case dtRowSetRef:
    case dtCursorRef:
    case dtRowRef:
    case dtArrayRef:
    case dtObject:
    case dtUnknown:
        // Reference and object types have no text form and become null.
        return std::monostate{};
    default:
        // Numbers, texts, intervals, GUIDs: the form the file uses.
        return parseValue(type, text, 15);
    }
}

} // namespace korekta::reg
