/*
 * Checks that the process-wide format settings fix year-month-day dates with a '-' separator and
 * 24-hour hh:mm:ss times, and that the date and time text helpers write and read only those forms.
 * ForeignLocale swaps the QLocale default for one scope and puts the saved one back on
 * destruction, so each loop pass runs the same checks under another system locale. kSample is the
 * shared date-time most of the checks format.
 */
#include "core/text/format_settings.h"
#include "core/text/text_helpers.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace korekta::text;

namespace {

// Puts another system locale in force for the length of a test.
class ForeignLocale {
public:
    // The current default is captured before it is replaced, so the destructor restores it even
    // when an assertion in the scope fails.
    explicit ForeignLocale(QLocale::Language language, QLocale::Territory territory) : previous_(QLocale()) {
        QLocale::setDefault(QLocale(language, territory));
    }
    ~ForeignLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// 2021-05-16 08:30:05 with zero milliseconds, so every formatted form has a time part.
const QDateTime kSample(QDate(2021, 5, 16), QTime(8, 30, 5));

} // namespace

TEST(FormatSettings, TheFiveProcessValues) {
    const FormatSettings& s = formatSettings();
    EXPECT_EQ(s.shortDateFormat, QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(s.longDateFormat, QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(s.dateSeparator, QLatin1Char('-'));
    EXPECT_EQ(s.shortTimeFormat, QStringLiteral("hh:mm:ss"));
    EXPECT_EQ(s.longTimeFormat, QStringLiteral("hh:mm:ss"));
}

TEST(FormatSettings, DateTexts) {
    EXPECT_EQ(dateToText(QDate(2021, 5, 16)), QStringLiteral("2021-05-16"));
    EXPECT_EQ(timeToText(QTime(8, 30, 5)), QStringLiteral("08:30:05"));
    EXPECT_EQ(timeToText(QTime(23, 7, 0)), QStringLiteral("23:07:00"));
    EXPECT_EQ(dateTimeToText(kSample), QStringLiteral("2021-05-16 08:30:05"));
    // Exactly midnight drops the time part and leaves only the date.
    EXPECT_EQ(dateTimeToText(QDateTime(QDate(2021, 5, 16), QTime(0, 0))), QStringLiteral("2021-05-16"));
    // Years below 1000 are zero-padded to four digits.
    EXPECT_EQ(dateToText(QDate(987, 1, 2)), QStringLiteral("0987-01-02"));
}

TEST(FormatSettings, UnaffectedByTheSystemLocale) {
    for (const auto& [language, territory] :
         {std::pair{QLocale::German, QLocale::Germany}, std::pair{QLocale::English, QLocale::UnitedStates},
          std::pair{QLocale::Arabic, QLocale::Egypt}}) {
        ForeignLocale foreign(language, territory);
        EXPECT_EQ(dateToText(QDate(2021, 5, 16)), QStringLiteral("2021-05-16"));
        EXPECT_EQ(dateTimeToText(kSample), QStringLiteral("2021-05-16 08:30:05"));
        // The timestamp form carries no separators and joins date and time with 'g', so it must
        // not follow the locale either.
        EXPECT_EQ(korekta::text::TimeStampText(kSample), QStringLiteral("20210516g083005"));
        EXPECT_EQ(textToDate(QStringLiteral("2021-05-16")), QDate(2021, 5, 16));
    }
}

TEST(FormatSettings, FormatTokens) {
    const QDateTime t(QDate(2021, 5, 6), QTime(7, 8, 9, 12));
    // The '/' in a pattern is written as the settings' date separator, 'm' and 'mm' are month,
    // 'yy' is a two-digit year, and in the next lines 'nn' is minutes, 'zzz' zero-padded
    // milliseconds and double-quoted text is copied as is.
    EXPECT_EQ(formatDateTime(QStringLiteral("d/m/yy"), t), QStringLiteral("6-5-21"));
    EXPECT_EQ(formatDateTime(QStringLiteral("dd.mm.yyyy"), t), QStringLiteral("06.05.2021"));
    EXPECT_EQ(formatDateTime(QStringLiteral("h:nn:ss.zzz"), t), QStringLiteral("7:08:09.012"));
    EXPECT_EQ(formatDateTime(QStringLiteral("\"Dzień\" dd"), t), QStringLiteral("Dzień 06"));
}

TEST(FormatSettings, ReadsDatesInTheProcessOrder) {
    EXPECT_EQ(textToDate(QStringLiteral("2021-05-16")), QDate(2021, 5, 16));
    // Rejected are the day-first order, an out-of-range month or day, a missing or extra field,
    // empty text, letters, an empty field and a sign before a digit.
    for (const char* bad : {"16.05.2021", "2021-13-01", "2021-02-30", "2021-05", "", "2021-05-16-1", "a-b-c",
                            "2021--05-16", "2021-+5-16"}) {
        EXPECT_FALSE(textToDate(QString::fromLatin1(bad)).has_value()) << bad;
    }
}
