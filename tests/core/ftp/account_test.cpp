/*
 * Checks the account text routines. ScrambleText undoes a shift of each body character by the
 * matching key character. When lists are on, it reads what follows "!" as lists of one-digit,
 * 1-based positions that turn letters into capitals or Polish letters. DecodeTriplets reads
 * three-digit character codes, and ToPolishLetters maps plain letters to Polish ones.
 * StoreScrambled builds the stored form that ScrambleText turns back, and the last test checks
 * that the scramble tool's printed output round-trips the same way.
 */
#include "core/ftp/account.h"
#include "core/text/errors.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace korekta;
using namespace korekta::ftp;

namespace {

// Windows-1250 bytes as a short text.
QByteArray bytes(std::initializer_list<int> codes) {
    // Each int is cut to one byte, so codes above 127 keep their byte value in a signed char.
    QByteArray out;
    for (int c : codes) {
        out.append(static_cast<char>(c));
    }
    return out;
}

} // namespace

TEST(Account, ScrambleTextShiftsByTheKey) {
    // Body "pqr" under key "ABC": c = code - 47, m = key - 31, r = c - m (+65 when negative), byte r + 31.
    const QByteArray body = "pqr";
    // Worked example: 'p' is 112, so c = 65, and 'A' is 65, so m = 34. That gives r = 31 and byte
    // 62, '>'. "qB" and "rC" give the same, so expected is ">>>".
    const QByteArray expected = [&] {
        QByteArray out;
        const char key[] = "ABC";
        for (int i = 0; i < 3; ++i) {
            const int c = body[i] - 47;
            const int m = key[i] - 31;
            const int r = c >= m ? c - m : c - m + 65;
            out.append(static_cast<char>(std::tolower(r + 31)));
        }
        return out;
    }();
    EXPECT_EQ(ScrambleText(body, QByteArray("ABC"), true), expected);
    // A lower-case key letter shifts like its capital; past the key's end the letter X is used.
    EXPECT_EQ(ScrambleText(body, QByteArray("abc"), true), expected);
    // With a three-letter key, the fourth character shifts by X, so adding X to the key changes
    // nothing and adding Y does.
    EXPECT_EQ(ScrambleText(QByteArray("pqrs"), QByteArray("ABC"), true),
              ScrambleText(QByteArray("pqrs"), QByteArray("ABCX"), true));
    EXPECT_NE(ScrambleText(QByteArray("pqrs"), QByteArray("ABC"), true),
              ScrambleText(QByteArray("pqrs"), QByteArray("ABCY"), true));
    // Empty or blank keys leave the body empty.
    EXPECT_EQ(ScrambleText(QByteArray("pqr"), QByteArray(""), true), QByteArray());
    EXPECT_EQ(ScrambleText(QByteArray("pqr"), QByteArray("   "), true), QByteArray());
    // A list part after the body does not change the result for an empty key.
    EXPECT_EQ(ScrambleText(QByteArray("pqr!1"), QByteArray(""), true), QByteArray());
}

TEST(Account, ScrambleTextLists) {
    // With the key "000000" every character shifts by the same amount: find the body
    // character for each wanted letter through the routine itself.
    const QByteArray key = "000000";
    // Searches every character from 0x20 up for one that scrambles to the wanted letter. '!' is
    // skipped because it opens the list part, and 0 means none was found.
    const auto bodyFor = [&](char wanted) {
        for (int c = 0x20; c < 0x100; ++c) {
            if (c != '!' && ScrambleText(QByteArray(1, char(c)), key, true) == QByteArray(1, wanted)) {
                return char(c);
            }
        }
        return char(0);
    };
    // The body that unscrambles to "zolcx", so each case varies only the lists after it.
    QByteArray zolc;
    for (char c : QByteArray("zolcx")) {
        zolc.append(bodyFor(c));
    }
    const struct {
        QByteArray lists;
        QByteArray result;
    } cases[] = {
        {"", "zolcx"},
        {"!1", "Zolcx"},
        {"!#1234", bytes({0xBF, 0xF3, 0xB3, 0xE6, 'x'})}, // żółć
        {"!1#1", bytes({0xAF, 'o', 'l', 'c', 'x'})},      // Ż: Polish, then upper case
        {"!#$1", bytes({0x9F, 'o', 'l', 'c', 'x'})},      // ź
        {"!1#$1", bytes({0x8F, 'o', 'l', 'c', 'x'})},     // Ź
        {"!9#0", "zolcx"},                                // positions outside the text
        {"!15", "ZolcX"},
    };
    // Digits after "!" are capital positions and digits after "#" are Polish positions, and "$"
    // picks ź instead of ż. Positions 0 or beyond the text change nothing, and each digit is one
    // position, so "15" means 1 and 5.
    for (const auto& c : cases) {
        EXPECT_EQ(ScrambleText(zolc + c.lists, key, true), c.result) << c.lists.toStdString();
    }
    // Without "!" the whole text is body, "#" and "$" included; with lists off as well.
    EXPECT_EQ(ScrambleText(zolc + "#1", key, true).size(), zolc.size() + 2);
    EXPECT_EQ(ScrambleText(zolc + "!1", key, false).size(), zolc.size() + 2);
    // A list character that is a sign or separator is a conversion error.
    EXPECT_THROW(ScrambleText(zolc + "!+", key, true), ConvertError);
    EXPECT_THROW(ScrambleText(zolc + "!#.", key, true), ConvertError);
    EXPECT_EQ(ScrambleText(zolc + "!a", key, true), QByteArray("zolcx")); // other characters: position 0
}

// Each group of three digits is one character, and one or two leftover digits are dropped. A zero
// group or non-digits give U+FFFF, while a decimal point throws.
TEST(Account, DecodeTriplets) {
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("066067068"), QStringLiteral("ABC")},
        {QStringLiteral("0660"), QStringLiteral("A")},
        {QStringLiteral("06"), QString()},
        {QString(), QString()},
        {QStringLiteral("000"), QString(QChar(0xFFFF))},
        {QStringLiteral("abc"), QString(QChar(0xFFFF))},
        {QStringLiteral("322"), QString(QChar(0x0141))}, // Ł
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeTriplets(c.in), c.out) << c.in.toStdString();
    }
    EXPECT_THROW(DecodeTriplets(QStringLiteral("1.5")), ConvertError);
}

// Each of a, c, e, l, n, o, s and z, and their capitals, becomes its Polish letter; other letters
// such as x and y, and digits, stay as they are.
TEST(Account, ToPolishLetters) {
    EXPECT_EQ(ToPolishLetters("zolc"), QStringLiteral("żółć"));
    EXPECT_EQ(ToPolishLetters("xyz"), QStringLiteral("xyż"));
    EXPECT_EQ(ToPolishLetters("123"), QStringLiteral("123"));
    EXPECT_EQ(ToPolishLetters("ACELNOSZacelnosz"), QStringLiteral("ĄĆĘŁŃÓŚŻąćęłńóśż"));
}

// Each clear text must come back from its stored form under the same key, and for non-empty text
// the stored form must not contain it.
TEST(Account, StoredFormRoundTrip) {
    const struct {
        const char* clear;
        const char* key;
    } accounts[] = {
        {"127.0.0.1", "582941"}, {"ftp.velmar.pl", "582941"}, {"Korekta", "000000"}, {"Zażółć9", "317046"},
        {"ŹdźbŁo", "999999"},    {"p@ss w0rd!#$", "123456"},  {"", "111111"},
    };
    for (const auto& a : accounts) {
        const QString clear = QString::fromUtf8(a.clear);
        const QString stored = StoreScrambled(clear, QLatin1String(a.key));
        EXPECT_EQ(ScrambleText(stored, QLatin1String(a.key), true), clear) << a.clear;
        if (!clear.isEmpty()) {
            EXPECT_FALSE(stored.contains(clear)) << a.clear;
        }
    }
    // Positions are single digits, so a capital at position 10 cannot be listed; Ж has no
    // Windows-1250 byte; and the text is also refused at 256 characters.
    EXPECT_THROW(StoreScrambled(QStringLiteral("abcdefghiJ"), QStringLiteral("123456")), Error); // position 10
    EXPECT_THROW(StoreScrambled(QStringLiteral("Ж"), QStringLiteral("123456")), Error);
    EXPECT_THROW(StoreScrambled(QString(256, QLatin1Char('a')), QStringLiteral("123456")), Error);
}

// The tool at KOREKTA_SCRAMBLE_PATH prints the stored host, user and password one per line, as hex
// UTF-16 code units separated by spaces. Host and user come back under the first key and the
// password under the second.
TEST(Account, ScrambleToolRoundTrip) {
    const struct {
        const char* host;
        const char* user;
        const char* password;
    } accounts[] = {
        {"127.0.0.1", "korekta", "demo-haslo"},
        {"update.example.pl", "Operator", "Hasło9"},
        {"10.0.0.5", "velmar", "ŹRÓDŁO1"},
    };
    for (const auto& a : accounts) {
        QProcess tool;
        tool.start(QStringLiteral(KOREKTA_SCRAMBLE_PATH),
                   {QStringLiteral("--print"), QString::fromUtf8(a.host), QString::fromUtf8(a.user),
                    QString::fromUtf8(a.password), QStringLiteral("582941"), QStringLiteral("317046")});
        ASSERT_TRUE(tool.waitForFinished(20000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        const QStringList lines =
            QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3);
        QStringList stored;
        for (const QString& line : lines) {
            QString text;
            for (const QString& unit : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                text += QChar(char16_t(unit.toUShort(nullptr, 16)));
            }
            stored << text;
        }
        EXPECT_EQ(ScrambleText(stored[0], QStringLiteral("582941"), true), QString::fromUtf8(a.host));
        EXPECT_EQ(ScrambleText(stored[1], QStringLiteral("582941"), true), QString::fromUtf8(a.user));
        EXPECT_EQ(ScrambleText(stored[2], QStringLiteral("317046"), true), QString::fromUtf8(a.password));
    }
    // A password with a capital at position 11 cannot be stored, so the tool exits with 1 and says
    // why on standard error.
    QProcess refused;
    refused.start(QStringLiteral(KOREKTA_SCRAMBLE_PATH),
                  {QStringLiteral("--print"), QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("abcdefghijK"),
                   QStringLiteral("582941"), QStringLiteral("317046")});
    ASSERT_TRUE(refused.waitForFinished(20000));
    EXPECT_EQ(refused.exitCode(), 1);
    EXPECT_TRUE(refused.readAllStandardError().contains("password cannot be built in"));
}
