/*
 * Holds the process-wide date and time formats and writes and reads date and time texts with them.
 * The settings live in one function-local static, filled first from the system locale and then
 * overwritten by applyProcessFormats or setFormatSettings. Every converter reads it at call time,
 * so a change applies to later calls only. formatDateTime interprets the format notation, and the
 * readers parse the fixed shapes the writers produce.
 */
#include "core/text/format_settings.h"

#include <QLocale>
#include <QStringList>

namespace korekta::text {
namespace {

// The separator is the first non-letter of the system's short date pattern, so "dd.MM.yyyy" gives
// '.'; a pattern with no such character keeps '/'.
FormatSettings fromRegionalSettings() {
    const QLocale system = QLocale::system();
    FormatSettings s;
    s.shortDateFormat = system.dateFormat(QLocale::ShortFormat);
    s.longDateFormat = system.dateFormat(QLocale::LongFormat);
    s.dateSeparator = QLatin1Char('/');
    for (const QChar c : s.shortDateFormat) {
        if (!c.isLetter()) {
            s.dateSeparator = c;
            break;
        }
    }
    s.shortTimeFormat = system.timeFormat(QLocale::ShortFormat);
    s.longTimeFormat = system.timeFormat(QLocale::LongFormat);
    return s;
}

FormatSettings& settings() {
    // Initialised on the first call from any function here, so the regional values hold only until
    // start-up replaces them.
    static FormatSettings s = fromRegionalSettings();
    return s;
}

QString padded(int value, int width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

const FormatSettings& formatSettings() {
    return settings();
}

void applyProcessFormats() {
    FormatSettings& s = settings();
    s.shortDateFormat = QStringLiteral("YYYY-MM-DD");
    s.longDateFormat = QStringLiteral("YYYY-MM-DD");
    s.dateSeparator = QLatin1Char('-');
    s.shortTimeFormat = QStringLiteral("hh:mm:ss");
    s.longTimeFormat = QStringLiteral("hh:mm:ss");
}

void setFormatSettings(const FormatSettings& s) {
    settings() = s;
}

QString formatDateTime(const QString& format, const QDateTime& value) {
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    bool afterHour = false; // "mm" right after an hour means minutes
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
        // format and ends the loop.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // A run is the longest sequence of the same letter, ignoring case, so "yyYY" is one
        // four-letter year run.
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run).toUpper() == c.toUpper()) {
            ++run;
        }
        switch (c.toUpper().unicode()) {
        case 'Y':
            // One or two Y letters give the year modulo 100 with two digits (2021 gives "21");
            // three or more give four digits.
            out += run <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case 'M':
            // afterHour stays set past separators until the next M run. In "hh:mm" at 08:30 the mm
            // gives 30, while an MM before any H gives the month.
            if (afterHour) {
                out += padded(time.minute(), run >= 2 ? 2 : 1);
                afterHour = false;
            } else {
                out += padded(date.month(), run >= 2 ? 2 : 1);
            }
            break;
        case 'D':
            out += padded(date.day(), run >= 2 ? 2 : 1);
            break;
        case 'H':
            out += padded(time.hour(), run >= 2 ? 2 : 1);
            afterHour = true;
            break;
        case 'N':
            out += padded(time.minute(), run >= 2 ? 2 : 1);
            break;
        case 'S':
            out += padded(time.second(), run >= 2 ? 2 : 1);
            break;
        case 'Z':
            out += padded(time.msec(), run >= 3 ? 3 : 1);
            break;
        case '/':
            // Each '/' becomes the current date separator, so "DD/MM" writes "16-05" under the
            // process settings.
            out += QString(run, settings().dateSeparator);
            break;
        default:
            out += format.mid(i, run);
            break;
        }
        i += run;
    }
    return out;
}

QString dateToText(const QDate& date) {
    return formatDateTime(settings().shortDateFormat, QDateTime(date, QTime(0, 0)));
}

QString timeToText(const QTime& time) {
    return formatDateTime(settings().longTimeFormat, QDateTime(QDate(1899, 12, 30), time));
}

QString dateTimeToText(const QDateTime& value) {
    const QString date = dateToText(value.date());
    // Only exact midnight, with zero seconds and milliseconds, drops the time; textToDateTime
    // reads a bare date back as midnight.
    if (value.time() == QTime(0, 0)) {
        return date;
    }
    return date + QLatin1Char(' ') + timeToText(value.time());
}

std::optional<QDate> textToDate(const QString& text) {
    // The order of the parts follows the first letters of the short date format.
    QString order;
    for (const QChar c : settings().shortDateFormat) {
        const QChar u = c.toUpper();
        if ((u == QLatin1Char('Y') || u == QLatin1Char('M') || u == QLatin1Char('D')) && !order.contains(u)) {
            order += u;
        }
    }
    // With "YYYY-MM-DD" the order is "YMD", and " 2021-05-16 " splits into 2021, 05 and 16.
    const QStringList parts = text.trimmed().split(settings().dateSeparator);
    if (order.size() != 3 || parts.size() != 3) {
        return std::nullopt;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    for (int k = 0; k < 3; ++k) {
        bool ok = false;
        const int value = parts[k].toInt(&ok);
        // Signs are refused here, so only unsigned digit parts are accepted.
        if (!ok || parts[k].isEmpty() || parts[k].startsWith(QLatin1Char('+')) ||
            parts[k].startsWith(QLatin1Char('-'))) {
            return std::nullopt;
        }
        switch (order.at(k).unicode()) {
        case 'Y':
            // Two digits or fewer add 2000, so "21" reads as 2021; longer parts are used as
            // written.
            year = (parts[k].size() <= 2) ? 2000 + value : value;
            break;
        case 'M':
            month = value;
            break;
        default:
            day = value;
            break;
        }
    }
    // QDate checks the combination, so 2021-02-30 gives nothing rather than a shifted date.
    const QDate date(year, month, day);
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

std::optional<QTime> textToTime(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3) {
        return std::nullopt;
    }
    int values[3] = {};
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QString& part = parts[k];
        // Checking the first and last characters rules out signs and blanks. With at most two
        // characters, this means every character is a digit, so "8:30" reads as 08:30:00 and
        // "8:5:7" as 08:05:07.
        bool ok = !part.isEmpty() && part.size() <= 2 && part.front().isDigit() && part.back().isDigit();
        values[k] = ok ? part.toInt(&ok) : 0;
        if (!ok) {
            return std::nullopt;
        }
    }
    if (values[0] > 23 || values[1] > 59 || values[2] > 59) {
        return std::nullopt;
    }
    return QTime(values[0], values[1], values[2]);
}

std::optional<QDateTime> textToDateTime(const QString& text) {
    const QString trimmed = text.trimmed();
    // Only the first blank separates the date from the time.
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const auto date = textToDate(blank < 0 ? trimmed : trimmed.left(blank));
    if (!date) {
        return std::nullopt;
    }
    if (blank < 0) {
        return QDateTime(*date, QTime(0, 0));
    }
    const auto time = textToTime(trimmed.mid(blank + 1));
    if (!time) {
        return std::nullopt;
    }
    return QDateTime(*date, *time);
}

} // namespace korekta::text
