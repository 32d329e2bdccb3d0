#pragma once

// Values of the dataset XML format: how each data type is kept in memory,
// read from its text form, and shown as text.

#include "core/register/data_types.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <variant>

namespace korekta::reg {

// Fixed-point money value: the number times 10000.
struct Currency {
    std::int64_t scaled = 0;
    bool operator==(const Currency&) const = default;
};

// Exact decimal, kept as its normalised text ("-12.5", "0").
struct Decimal {
    QString text;
    bool operator==(const Decimal&) const = default;
};

// Time of day in milliseconds, negative when written with a minus sign.
struct TimeOfDay {
    std::int32_t ms = 0;
    bool operator==(const TimeOfDay&) const = default;
};

// A date and time kept field by field, without a calendar check.
struct DateTimeStamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool operator==(const DateTimeStamp&) const = default;
};

struct Interval {
    enum class Kind : std::uint8_t {
        None,
        Year,
        Month,
        YearToMonth,
        Day,
        Hour,
        Minute,
        DayToHour,
        DayToMinute,
        DayToSecond,
        HourToMinute,
        HourToSecond,
        MinuteToSecond,
        Second,
    };
    Kind kind = Kind::None;
    bool negative = false;
    std::int64_t years = 0, months = 0, days = 0, hours = 0, minutes = 0, seconds = 0, fraction = 0;
    bool operator==(const Interval&) const = default;
};

// The row reference of a parent row.
struct RowRef {
    std::uint32_t rowId = 0;
    bool operator==(const RowRef&) const = default;
};

// One column's value in one row version. monostate is NULL. Single-byte
// text (ANSI strings and memos) and byte strings are QByteArray; wide text is
// QString.
using Value = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, Currency, Decimal, QDateTime,
                           TimeOfDay, QDate, DateTimeStamp, Interval, QString, QByteArray, QUuid, RowRef>;

inline bool isNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}

// Text readers of the attribute types. Each raises the system's conversion
// error for a text it cannot read.
std::int32_t parseInteger(const QString& text);   // Integer: decimal, "$hex" or "0xhex", leading blanks
std::uint32_t parseLongWord(const QString& text); // LongWord: an Integer taken as unsigned
bool parseBoolean(const QString& text);           // "True" in any case

// Reads the text form of `type` (an attribute-stored type) in a file of
// `formatVersion`. Errors: the conversion errors, "Invalid argument to date
// encode" / "time encode", error 718 for intervals.
Value parseValue(FieldType type, const QString& text, int formatVersion);

// Decodes the hexadecimal text of a blob: two digits per byte, either case;
// an odd last digit is dropped; a pair that is not hexadecimal gives a zero byte.
QByteArray decodeHex(QByteArrayView hex);

// The value of a blob element of `type` from its bytes.
Value blobValue(FieldType type, QByteArray bytes);

// Interval text; error 718 for anything outside the grammar.
Interval parseInterval(const QString& text);

// Text form of a value, as a field shows it.
QString valueToText(FieldType type, const Value& value);

// The value a text takes when it is assigned to a field of `type`: the
// inverse of valueToText (dates and times in the process-wide forms, numbers
// with "."). Raises the conversion error of the type for any other text.
Value valueFromText(FieldType type, const QString& text);

} // namespace korekta::reg
