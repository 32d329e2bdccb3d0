#pragma once

// The process's own date and time formats. Start-up fixes them once; every
// date and time text of the program is written and read through them, never
// through the system locale, so nothing the user changes in the system while
// the program runs reaches them.

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

namespace korekta::text {

// Format strings use the workstation's notation: runs of Y (year), M (month,
// minutes right after an hour), D (day), H (hour), N (minutes), S (seconds),
// Z (milliseconds), letters of any case; "/" stands for the date separator;
// text in quotes and every other character are written as they stand.
struct FormatSettings {
    QString shortDateFormat;
    QString longDateFormat;
    QChar dateSeparator;
    QString shortTimeFormat;
    QString longTimeFormat;
};

// The settings in force. Until start-up overwrites them they are taken from
// the user's regional settings.
const FormatSettings& formatSettings();

// Start-up's first step: the five fixed values ("YYYY-MM-DD", "-", "hh:mm:ss").
void applyProcessFormats();

// Replaces the settings wholesale; for tests that need other formats.
void setFormatSettings(const FormatSettings& settings);

// Writes a date, time or date-time with `format`.
QString formatDateTime(const QString& format, const QDateTime& value);

// Short date format: "2021-05-16".
QString dateToText(const QDate& date);
// Long time format: "08:30:05".
QString timeToText(const QTime& time);
// Date, one blank, time; the date alone when the time is exactly midnight.
QString dateTimeToText(const QDateTime& value);

// Reads a date written in the order of the short date format (year, month,
// day) with the date separator between the parts; nothing for anything else.
std::optional<QDate> textToDate(const QString& text);

// Reads a time of day: hours, minutes and optionally seconds, separated by
// ":"; nothing for anything else.
std::optional<QTime> textToTime(const QString& text);

// Reads what dateTimeToText writes: a date, or a date, blanks and a time.
std::optional<QDateTime> textToDateTime(const QString& text);

} // namespace korekta::text
