/*
 * Pins the behaviour of the general string helpers: character replication, space trimming,
 * character and substring replacement, blank and numeric checks, integer parsing that throws
 * ConvertError, delimiter-based token lookup and splitting into fixed slots, path splitting,
 * timestamps and date reordering. Several helpers cap their results at 255 characters, and those
 * limits are tested at both edges. The blanks and nuls helpers build runs of spaces or NUL
 * characters for those edge cases, and kSemi is the delimiter every token and split test uses.
 */
#include "core/text/errors.h"
#include "core/text/text_helpers.h"

#include <gtest/gtest.h>

using namespace korekta::text;

namespace {

const QChar kSemi = QLatin1Char(';');
const QString kCrLf = QStringLiteral("\r\n");

QString blanks(int n) {
    return QString(n, QLatin1Char(' '));
}
QString nuls(int n) {
    return QString(n, QChar(u'\0'));
}

} // namespace

TEST(TextHelpers, ReplicateCharKeepsWithinShortText) {
    // Results are capped at 255 characters, whatever count is asked for.
    EXPECT_EQ(ReplicateChar(QLatin1Char(' '), 300).size(), 255);
    EXPECT_EQ(ReplicateChar(QLatin1Char(' '), 255), blanks(255));
    EXPECT_EQ(ReplicateChar(QLatin1Char('x'), 3), QStringLiteral("xxx"));
    EXPECT_TRUE(ReplicateChar(QLatin1Char(' '), 0).isEmpty());
    // A negative count is treated like zero.
    EXPECT_TRUE(ReplicateChar(QLatin1Char(' '), -4).isEmpty());
    // Through the code page: a Polish letter survives, a letter outside it does not.
    EXPECT_EQ(ReplicateChar(QChar(0x0142), 2), QString(2, QChar(0x0142)));
    EXPECT_EQ(ReplicateChar(QChar(0x0416), 2), QStringLiteral("??"));
}

TEST(TextHelpers, TrimSpaces) {
    // Only spaces are trimmed, tabs stay, and text made only of spaces collapses to a single space
    // instead of becoming empty.
    const struct {
        QString in, out;
    } cases[] = {
        {QString(), QString()},
        {blanks(3), blanks(1)},
        {blanks(1), blanks(1)},
        {QStringLiteral("  a b  "), QStringLiteral("a b")},
        {QStringLiteral("\ta\t"), QStringLiteral("\ta\t")},
        {QStringLiteral("x "), QStringLiteral("x")},
        {QStringLiteral(" x"), QStringLiteral("x")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimSpaces(c.in), c.out) << c.in.toStdString();
    }
}

TEST(TextHelpers, ReplaceCharAndRemoveChar) {
    EXPECT_EQ(ReplaceChar(QStringLiteral("a/b/c"), QLatin1Char('/'), QLatin1Char('\\')), QStringLiteral("a\\b\\c"));
    // Replacement is case-sensitive: the upper-case 'A' stays.
    EXPECT_EQ(ReplaceChar(QStringLiteral("aA"), QLatin1Char('a'), QLatin1Char('x')), QStringLiteral("xA"));
    EXPECT_EQ(RemoveChar(QStringLiteral("2021-05-16"), QLatin1Char('-')), QStringLiteral("20210516"));
    EXPECT_EQ(RemoveChar(QString(), QLatin1Char('-')), QString());
}

TEST(TextHelpers, ReplaceAllTextRestartsFromTheStart) {
    // After each replacement the search starts again from the beginning, so "aabb" with "ab" to
    // "a" goes to "aab" and then "aa"; an empty search text leaves the text as it is, and matching
    // is case-sensitive.
    const struct {
        QString text, oldText, newText, out;
    } cases[] = {
        {QStringLiteral("aabb"), QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("aa")},
        {QStringLiteral("abc"), QString(), QStringLiteral("x"), QStringLiteral("abc")},
        {QStringLiteral("//Upgrade//x"), QStringLiteral("//"), QStringLiteral("c:\\"),
         QStringLiteral("c:\\Upgradec:\\x")},
        {QStringLiteral("c:\\Upgrade/"), QStringLiteral("c:\\"), QStringLiteral("//"), QStringLiteral("//Upgrade/")},
        {QStringLiteral("ABab"), QStringLiteral("ab"), QStringLiteral("x"), QStringLiteral("ABx")},
        // A replacement that holds the searched text ends after one round.
        {QStringLiteral("a-a"), QStringLiteral("a"), QStringLiteral("aa"), QStringLiteral("aa-aa")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceAllText(c.text, c.oldText, c.newText), c.out) << c.text.toStdString();
    }
}

TEST(TextHelpers, ReplaceTextIgnoreCaseIsOnePass) {
    // Matching ignores case but runs only once from left to right: "aB" at index 1 becomes "a",
    // giving "Aab", and the "ab" this creates is not replaced again.
    EXPECT_EQ(ReplaceTextIgnoreCase(QStringLiteral("AaBb"), QStringLiteral("ab"), QStringLiteral("a")),
              QStringLiteral("Aab"));
    EXPECT_EQ(ReplaceTextIgnoreCase(QStringLiteral("C:\\Temp\\c:\\x"), QStringLiteral("c:\\"), QStringLiteral("//")),
              QStringLiteral("//Temp\\//x"));
    EXPECT_EQ(ReplaceTextIgnoreCase(QStringLiteral("xyz"), QString(), QStringLiteral("q")), QStringLiteral("xyz"));
    // Case folding also covers Polish letters, so "ŁÓDŹ" matches "łódź".
    EXPECT_EQ(ReplaceTextIgnoreCase(QStringLiteral("ŁÓDŹ łódź"), QStringLiteral("łódź"), QStringLiteral("x")),
              QStringLiteral("x x"));
}

// Blank means empty, or up to 255 characters that are all spaces or all NULs; 256 of either, a
// space mixed with a NUL, or a tab counts as not blank.
TEST(TextHelpers, IsBlank) {
    EXPECT_TRUE(IsBlank(QString()));
    EXPECT_TRUE(IsBlank(blanks(1)));
    EXPECT_TRUE(IsBlank(blanks(255)));
    EXPECT_TRUE(IsBlank(nuls(3)));
    EXPECT_TRUE(IsBlank(nuls(255)));
    EXPECT_FALSE(IsBlank(blanks(256)));
    EXPECT_FALSE(IsBlank(nuls(256)));
    EXPECT_FALSE(IsBlank(QStringLiteral(" ") + QChar(u'\0')));
    EXPECT_FALSE(IsBlank(QStringLiteral("\t")));
    EXPECT_FALSE(IsBlank(QStringLiteral(" a")));
}

TEST(TextHelpers, IsNumericText) {
    // Only the character set is checked, digits and + - . , in any order, so "+-.,12" passes while
    // empty text fails.
    EXPECT_TRUE(IsNumericText(QStringLiteral("+-.,12")));
    EXPECT_TRUE(IsNumericText(QStringLiteral("0123456789")));
    EXPECT_FALSE(IsNumericText(QString()));
    EXPECT_FALSE(IsNumericText(QStringLiteral("12a")));
    EXPECT_FALSE(IsNumericText(QStringLiteral("1 2")));
    EXPECT_FALSE(IsNumericText(QStringLiteral("/")));
}

// Surrounding spaces are trimmed and empty or all-space text gives 0. Text that does not start
// like a number, such as "x1" or a tab, also gives 0, while number-like text that is malformed or
// outside the 32-bit range throws.
TEST(TextHelpers, TextToIntOrZero) {
    const struct {
        QString in;
        int out;
    } cases[] = {
        {QStringLiteral(" 42 "), 42},
        {QStringLiteral("x1"), 0},
        {QString(), 0},
        {QStringLiteral("   "), 0},
        {QStringLiteral("-17"), -17},
        {QStringLiteral("+5"), 5},
        {QStringLiteral("2147483647"), 2147483647},
        {QStringLiteral("-2147483648"), -2147483647 - 1},
        {QStringLiteral("\t5"), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextToIntOrZero(c.in), c.out) << c.in.toStdString();
    }
    for (const char* bad : {"1.5", "1,000", "-", "+-1", "2147483648", "-2147483649", "99999999999999999999"}) {
        EXPECT_THROW(TextToIntOrZero(QString::fromLatin1(bad)), korekta::ConvertError) << bad;
    }
    // The error message quotes the rejected input in single quotes.
    try {
        TextToIntOrZero(QStringLiteral("1.5"));
    } catch (const korekta::ConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'1.5' is not a valid integer value"));
    }
}

// The index is zero-based; an index past the end or below zero gives empty text, a field holding
// only spaces reads as empty, and empty fields still count, so "a;;b" at index 2 gives "b".
TEST(TextHelpers, TokenAt) {
    const struct {
        QString text;
        int index;
        QString out;
    } cases[] = {
        {QStringLiteral("a;b;c"), 0, QStringLiteral("a")},
        {QStringLiteral("a;b;c"), 1, QStringLiteral("b")},
        {QStringLiteral("a;b;c"), 2, QStringLiteral("c")},
        {QStringLiteral("a;b;c"), 3, QString()},
        {QStringLiteral("a;b;c"), -1, QString()},
        {QStringLiteral("a;b;"), 2, QString()},
        {QStringLiteral(";x"), 0, QString()},
        {QStringLiteral(";x"), 1, QStringLiteral("x")},
        {QStringLiteral("a; "), 1, QString()},
        {QStringLiteral("a;;b"), 2, QStringLiteral("b")},
        {QStringLiteral("   "), 0, QString()},
        {QStringLiteral("abc"), 0, QStringLiteral("abc")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TokenAt(c.text, c.index, kSemi), c.out) << c.text.toStdString() << " @" << c.index;
    }
}

// A single trailing delimiter, or one followed by CR LF, adds no empty part, but a CR LF after a
// field stays in that field. Empty or all-space text sets the last index to -1 with no parts
// filled.
TEST(TextHelpers, SplitText) {
    const struct {
        QString text;
        QStringList parts;
        int lastIndex;
    } cases[] = {
        {QStringLiteral("a;b;c"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 2},
        {QStringLiteral("a;;b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}, 2},
        {QStringLiteral("a;b;"), {QStringLiteral("a"), QStringLiteral("b")}, 1},
        {QStringLiteral("a;b;") + kCrLf, {QStringLiteral("a"), QStringLiteral("b")}, 1},
        {QStringLiteral("a;b") + kCrLf, {QStringLiteral("a"), QStringLiteral("b") + kCrLf}, 1},
        {QStringLiteral("a\r\nb;c"), {QStringLiteral("a\r\nb"), QStringLiteral("c")}, 1},
        {QString(), {}, -1},
        {blanks(4), {}, -1},
        {QStringLiteral("abc"), {QStringLiteral("abc")}, 0},
    };
    for (const auto& c : cases) {
        SplitParts parts;
        // A stale slot and a stale last index show that the call clears every slot and always
        // overwrites the index.
        parts[5] = QStringLiteral("stale");
        int last = 99;
        SplitText(c.text, kSemi, parts, last);
        EXPECT_EQ(last, c.lastIndex) << c.text.toStdString();
        for (int i = 0; i < kSplitSlots; ++i) {
            EXPECT_EQ(parts[i], i < c.parts.size() ? c.parts[i] : QString()) << c.text.toStdString() << " slot " << i;
        }
    }
}

// Fields past slot 899 are not dropped: slot 900 holds the whole rest, delimiters included, and
// becomes the last index.
TEST(TextHelpers, SplitTextKeepsEverythingPastTheLastSlot) {
    QStringList many;
    for (int i = 0; i < 1000; ++i) {
        many << QString::number(i);
    }
    SplitParts parts;
    int last = -1;
    SplitText(many.join(kSemi), kSemi, parts, last);
    EXPECT_EQ(last, 900);
    EXPECT_EQ(parts[899], QStringLiteral("899"));
    EXPECT_EQ(parts[900], many.mid(900).join(kSemi));
}

// Spaces are trimmed and a backslash is added only when missing, within the 255-character cap: 255
// characters get no backslash, 254 get one and 300 are cut to 255. Three spaces keep one space, as
// TrimSpaces does.
TEST(TextHelpers, WithTrailingBackslash) {
    const struct {
        QString in, out;
    } cases[] = {
        {QString(), QStringLiteral("\\")},
        {QStringLiteral("C:\\Temp\\"), QStringLiteral("C:\\Temp\\")},
        {QStringLiteral(" C:\\Temp "), QStringLiteral("C:\\Temp\\")},
        {QStringLiteral("C:\\Temp"), QStringLiteral("C:\\Temp\\")},
        {blanks(3), QStringLiteral(" \\")},
        {QString(255, QLatin1Char('a')), QString(255, QLatin1Char('a'))},
        {QString(254, QLatin1Char('a')), QString(254, QLatin1Char('a')) + QLatin1Char('\\')},
        {QString(300, QLatin1Char('b')), QString(255, QLatin1Char('b'))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithTrailingBackslash(c.in), c.out) << c.in.toStdString();
    }
}

TEST(TextHelpers, TimeStampText) {
    EXPECT_EQ(TimeStampText(QDateTime(QDate(2021, 5, 16), QTime(8, 30, 5))), QStringLiteral("20210516g083005"));
    // Only an exact midnight with zero milliseconds drops the time part; one millisecond later
    // gives the full 15-character form.
    EXPECT_EQ(TimeStampText(QDateTime(QDate(2021, 5, 16), QTime(0, 0, 0, 0))), QStringLiteral("20210516"));
    EXPECT_EQ(TimeStampText(QDateTime(QDate(2021, 5, 16), QTime(0, 0, 0, 1))), QStringLiteral("20210516g000000"));
    EXPECT_EQ(TimeStampText(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))), QStringLiteral("19991231g235959"));
    // Without an argument the current time is used, so either length can occur.
    const QString now = TimeStampText();
    EXPECT_TRUE(now.size() == 15 || now.size() == 8) << now.toStdString();
}

// Dot-separated day.month.year is reversed to year-month-day. With more than three fields only the
// first three are used, reversed, and text with no dots ends up behind two separators.
TEST(TextHelpers, NormalizeDateText) {
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("2021-05-16"), QStringLiteral("2021-05-16")},
        {QStringLiteral("16.05.2021"), QStringLiteral("2021-05-16")},
        {QString(), QStringLiteral("--")},
        {QStringLiteral("abc"), QStringLiteral("--abc")},
        {QStringLiteral("1.2.3.4"), QStringLiteral("3-2-1")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeDateText(c.in), c.out) << c.in.toStdString();
    }
}

// The folder part keeps its trailing backslash or drive colon, and the file name part is whatever
// follows it, empty when the path ends in a backslash.
TEST(TextHelpers, FolderAndFileNameParts) {
    const struct {
        QString path, folder, name;
    } cases[] = {
        {QStringLiteral("D:\\Rej\\rj.exe"), QStringLiteral("D:\\Rej\\"), QStringLiteral("rj.exe")},
        {QStringLiteral("C:rj.exe"), QStringLiteral("C:"), QStringLiteral("rj.exe")},
        {QStringLiteral("rj.exe"), QString(), QStringLiteral("rj.exe")},
        {QStringLiteral("C:\\Temp\\"), QStringLiteral("C:\\Temp\\"), QString()},
        {QString(), QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderPart(c.path), c.folder) << c.path.toStdString();
        EXPECT_EQ(FileNamePart(c.path), c.name) << c.path.toStdString();
    }
}
