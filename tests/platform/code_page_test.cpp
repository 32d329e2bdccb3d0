/*
 * Checks the single-byte code page helpers. fromUtf16 and toUtf16 must invert each other for every
 * byte, any character without a byte becomes '?', and upperCase and lowerCase change a byte only
 * when its partner exists in the page.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace cp = korekta::platform::codepage;

TEST(CodePage, PolishLettersRoundTrip) {
    const std::u16string polish = u"ĄĆĘŁŃÓŚŹŻąćęłńóśźż";
    const std::string bytes = cp::fromUtf16(polish);
    // Eighteen letters give eighteen bytes, one byte per letter, and the line after turns them
    // back into the same letters.
    EXPECT_EQ(bytes, "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF");
    EXPECT_EQ(cp::toUtf16(bytes), polish);
}

TEST(CodePage, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    // All 256 byte values survive the trip out and back, so no two bytes share a character.
    EXPECT_EQ(cp::fromUtf16(cp::toUtf16(all)), all);
}

TEST(CodePage, UnrepresentableCharactersBecomeTheDefault) {
    EXPECT_EQ(cp::fromUtf16(u"a\u0416b"), "a?b");                // Cyrillic
    EXPECT_EQ(cp::fromUtf16(u"\u00E5"), "?");                    // no best fit: å is not "a"
    // The emoji is one code point made of two UTF-16 units, yet it gives a single '?'.
    EXPECT_EQ(cp::fromUtf16(u"x\U0001F600y"), "x?y");            // a surrogate pair is one character
    EXPECT_EQ(cp::fromUtf16(std::u16string(1, u'\xD800')), "?"); // a lone surrogate
    EXPECT_EQ(cp::fromUtf16(u"\u20AC"), "\x80");
    // NUL converts to a real byte instead of ending the text.
    EXPECT_EQ(cp::fromUtf16(std::u16string(1, u'\0')), std::string(1, '\0'));
}

TEST(CodePage, LetterCase) {
    const struct {
        unsigned char lower, upper;
    } pairs[] = {{'a', 'A'},   {'z', 'Z'},   {0xB9, 0xA5}, {0xB3, 0xA3}, {0x9C, 0x8C}, {0x9F, 0x8F},
                 {0xBF, 0xAF}, {0xE6, 0xC6}, {0xEA, 0xCA}, {0xF1, 0xD1}, {0xF3, 0xD3}, {0xFE, 0xDE}};
    for (const auto& p : pairs) {
        EXPECT_EQ(cp::upperCase(p.lower), p.upper) << int(p.lower);
        EXPECT_EQ(cp::lowerCase(p.upper), p.lower) << int(p.upper);
        // Converting a letter that already has the target case leaves it unchanged.
        EXPECT_EQ(cp::upperCase(p.upper), p.upper);
        EXPECT_EQ(cp::lowerCase(p.lower), p.lower);
    }
    // Not letters, or without a partner in the code page: unchanged.
    for (int b : {int('1'), int('-'), 0xF7, 0xD7, 0xDF, 0xB5, 0xFF, 0x8B, 0x9B}) {
        const auto c = static_cast<unsigned char>(b);
        EXPECT_EQ(cp::upperCase(c), c) << int(c);
        EXPECT_EQ(cp::lowerCase(c), c) << int(c);
    }
}
