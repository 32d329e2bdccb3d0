/*
 * Turns stored account texts into clear text, and builds the stored form back from clear text.
 * ScrambleText shifts each byte by the key letter at its position and lower-cases the result. It
 * then applies up to three position lists carried after '!', '#' and '$'. StoreScrambled works in
 * reverse: for each position it picks a byte that shifts to the wanted lower-case letter and
 * writes the lists, then proves the result by running ScrambleText on it. All byte work is done in
 * the ANSI code page and is limited to short-text length.
 */
#include "core/ftp/account.h"

#include "core/text/errors.h"
#include "core/text/short_text.h"
#include "core/text/text_helpers.h"
#include "platform/code_page.h"

#include <array>

namespace korekta::ftp {
namespace {

namespace cp = platform::codepage;

// ScrambleText writes this byte at each "$" position, whatever was there; StoreScrambled compares
// lower-cased letters against it.
constexpr unsigned char kZAcute = 0x9F; // ź

// The Polish letter of each plain letter (Windows-1250), 0 for none.
constexpr std::array<unsigned char, 256> polishTable() {
    std::array<unsigned char, 256> t{};
    const char plain[] = "ACELNOSZacelnosz";
    const unsigned char polish[] = {0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0xAF,
                                    0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0xBF};
    // Each Polish letter is stored at the index of its plain letter's byte, so a lookup is a
    // single array access; every other entry stays 0.
    for (int i = 0; i < 16; ++i) {
        t[static_cast<unsigned char>(plain[i])] = polish[i];
    }
    return t;
}
constexpr std::array<unsigned char, 256> kPolish = polishTable();

QString toText(const QByteArray& shortText) {
    return text::fromShortText(shortText);
}
QByteArray toShort(const QString& text) {
    return text::toShortText(text);
}

// The list positions named by the characters of `list`, in order.
template <class Apply> void forEachPosition(const QByteArray& list, QByteArray& w, Apply&& apply) {
    // Each list character is read as a one-digit number, so only positions 1 to 9 can be named; a
    // position of 0 or past the end of `w` is skipped, and a repeated digit is applied twice.
    for (const char c : list) {
        const int p = text::TextToIntOrZero(QString(QChar::fromLatin1(c)));
        if (p >= 1 && p <= w.size()) {
            w[p - 1] = static_cast<char>(apply(static_cast<unsigned char>(w[p - 1])));
        }
    }
}

// A 65-step cycle that subtracts the upper-cased key letter from the character. For example, s =
// 'A' (65) and k = 'A' give c = 18 and m = 34; since c < m, r = 18 - 34 + 65 = 49, and the result
// is 80, 'P'.
unsigned char shifted(unsigned char s, unsigned char k) {
    if (k >= 'a' && k <= 'z') {
        k = static_cast<unsigned char>(k - 'a' + 'A');
    }
    const int c = int(s) - 47;
    const int m = int(k) - 31;
    const int r = c >= m ? c - m : c - m + 65;
    return static_cast<unsigned char>((r + 31) & 0xFF);
}

} // namespace

QByteArray ScrambleText(const QByteArray& text, const QByteArray& key, bool lists) {
    // Only the first kShortTextMaxLength bytes take part.
    QByteArray s = text.left(text::kShortTextMaxLength);
    QByteArray d;
    QByteArray l1;
    QByteArray l2;
    const auto token = [](const QByteArray& from, int index, char sep) {
        return toShort(text::TokenAt(toText(from), index, QLatin1Char(sep)));
    };
    // For "abc!12#3$4" the splits give body "abc", upper list "12", Polish list "3" and z-acute
    // list "4"; '#' is only looked for after '!', and '$' only after '#'.
    if (lists && s.contains('!')) {
        d = token(s, 1, '!');
        s = token(s, 0, '!');
    }
    if (lists && d.contains('#')) {
        l1 = token(d, 1, '#');
        d = token(d, 0, '#');
    }
    if (lists && l1.contains('$')) {
        l2 = token(l1, 1, '$');
        l1 = token(l1, 0, '$');
    }
    QByteArray w;
    // A key of blanks only counts as no key at all.
    const QString trimmedKey = text::TrimSpaces(toText(key));
    if (!trimmedKey.isEmpty() && trimmedKey != QLatin1String(" ")) {
        for (qsizetype i = 0; i < s.size(); ++i) {
            // Positions past the key's end use 'X'; a blank key leaves `w` empty, so the result is
            // empty.
            const unsigned char k = i < key.size() ? static_cast<unsigned char>(key[i]) : 'X';
            w.append(static_cast<char>(shifted(static_cast<unsigned char>(s[i]), k)));
        }
    }
    // Everything is lower-cased first so that the lists alone decide case; the upper-case list
    // runs last, so a Polish or z-acute letter at that position becomes its capital.
    for (char& c : w) {
        c = static_cast<char>(cp::lowerCase(static_cast<unsigned char>(c)));
    }
    forEachPosition(l1, w, [](unsigned char c) { return kPolish[c] != 0 ? kPolish[c] : c; });
    forEachPosition(l2, w, [](unsigned char) { return kZAcute; });
    forEachPosition(d, w, [](unsigned char c) { return cp::upperCase(c); });
    return w;
}

QString ScrambleText(const QString& text, const QString& key, bool lists) {
    return toText(ScrambleText(toShort(text), toShort(key), lists));
}

// Characters past the last whole group of three are dropped. For "066067" the groups give 66 and
// 67, hence "AB"; a group read as 0 gives U+FFFF.
QString DecodeTriplets(const QString& text) {
    QString out;
    const qsizetype n = text.size() / 3;
    for (qsizetype i = 0; i < n; ++i) {
        const int v = text::TextToIntOrZero(text.mid(3 * i, 3));
        out += QChar(static_cast<char16_t>((v - 1) & 0xFFFF));
    }
    return out;
}

QString ToPolishLetters(const QByteArray& text) {
    // Truncated the same way as ScrambleText's input; bytes without a table entry stay as they
    // are.
    QByteArray out = text.left(text::kShortTextMaxLength);
    for (char& c : out) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (kPolish[b] != 0) {
            c = static_cast<char>(kPolish[b]);
        }
    }
    return toText(out);
}

QString StoreScrambled(const QString& clear, const QString& key) {
    // The round trip through the ANSI code page catches any character the code page cannot hold.
    const QByteArray target = text::toAnsi(clear);
    if (text::fromAnsi(target) != clear) {
        throw Error(QStringLiteral("\"%1\" has characters outside the Windows-1250 code page").arg(clear));
    }
    if (target.size() > text::kShortTextMaxLength) {
        throw Error(QStringLiteral("\"%1\" is longer than 255 characters").arg(clear));
    }
    const QByteArray k = toShort(key);
    const QString trimmedKey = text::TrimSpaces(key);
    // An empty text needs no key; any other text with a blank key could not come back, because
    // ScrambleText then returns nothing.
    if (!target.isEmpty() && (trimmedKey.isEmpty() || trimmedKey == QLatin1String(" "))) {
        throw Error(QStringLiteral("the key is empty"));
    }
    // The lower-case letter whose Polish letter is `c`, 0 for none.
    const auto plainOf = [](unsigned char c) -> unsigned char {
        for (int b = 0; b < 256; ++b) {
            if (kPolish[b] == c) {
                return static_cast<unsigned char>(b);
            }
        }
        return 0;
    };
    QByteArray body;
    QByteArray upper;
    QByteArray polish;
    QByteArray zAcute;
    // Each character gives one body byte at its own position. A letter that is upper case, Polish
    // or z-acute also records its 1-based position as a digit in the matching list.
    for (qsizetype i = 0; i < target.size(); ++i) {
        const auto t = static_cast<unsigned char>(target[i]);
        const unsigned char lower = cp::lowerCase(t);
        const bool isUpper = lower != t;
        unsigned char base = lower; // what the shifted body must give, already lower case
        QByteArray* list = nullptr;
        if (lower == kZAcute) {
            list = &zAcute;
            base = 'z';
        } else if (const unsigned char plain = plainOf(lower); plain != 0) {
            list = &polish;
            base = static_cast<unsigned char>(cp::lowerCase(plain));
        }
        if (list != nullptr || isUpper) {
            // A list holds one digit per position, so only the first nine characters can be
            // corrected.
            if (i >= 9) {
                throw Error(QStringLiteral("\"%1\" needs a letter correction at position %2; the stored form "
                                           "corrects positions 1 to 9 only")
                                .arg(clear)
                                .arg(i + 1));
            }
            const char digit = static_cast<char>('1' + i);
            if (list != nullptr) {
                list->append(digit);
            }
            if (isUpper) {
                upper.append(digit);
            }
        }
        // A body character that shifts to `base` under this position's key letter.
        const unsigned char keyChar = i < k.size() ? static_cast<unsigned char>(k[i]) : 'X';
        int found = -1;
        // The lowest suitable byte from 0x20 up is taken; '!' is skipped because ScrambleText
        // would split the body there.
        for (int candidate = 0x20; candidate <= 0xFF && found < 0; ++candidate) {
            if (candidate != '!' && candidate != 0x7F &&
                shifted(static_cast<unsigned char>(candidate), keyChar) == base) {
                found = candidate;
            }
        }
        if (found < 0) {
            throw Error(QStringLiteral("\"%1\" cannot be stored at position %2").arg(clear).arg(i + 1));
        }
        body.append(static_cast<char>(found));
    }
    QByteArray stored = body;
    // A '!' is written even with an empty upper list when a Polish or z-acute list follows,
    // because ScrambleText only finds '#' after '!'; the same holds for '#' before '$'.
    if (!upper.isEmpty() || !polish.isEmpty() || !zAcute.isEmpty()) {
        stored += '!' + upper;
        if (!polish.isEmpty() || !zAcute.isEmpty()) {
            stored += '#' + polish;
            if (!zAcute.isEmpty()) {
                stored += '$' + zAcute;
            }
        }
    }
    const QString result = toText(stored);
    // The result is returned only if ScrambleText, with lists on, gives back exactly `clear`.
    if (ScrambleText(result, key, true) != clear) {
        throw Error(QStringLiteral("\"%1\" does not come back from its stored form").arg(clear));
    }
    return result;
}

} // namespace korekta::ftp
