#include "platform/code_page.h"

#include <array>
#include <cstdint>

namespace korekta::platform::codepage {
namespace {

// UTF-16 code unit of every byte 0x80..0xFF of Windows-1250.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

// Upper-case partner of every byte, built once from the layout of the code page.
struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};

    constexpr CaseTables() {
        for (int i = 0; i < 256; ++i) {
            upper[i] = static_cast<unsigned char>(i);
            lower[i] = static_cast<unsigned char>(i);
        }
        auto pair = [this](int small, int capital) {
            upper[small] = static_cast<unsigned char>(capital);
            lower[capital] = static_cast<unsigned char>(small);
        };
        for (int c = 'a'; c <= 'z'; ++c) {
            pair(c, c - 0x20);
        }
        // Š Ś Ť Ž Ź and their small letters sit 0x10 apart.
        for (int c : {0x9A, 0x9C, 0x9D, 0x9E, 0x9F}) {
            pair(c, c - 0x10);
        }
        pair(0xB3, 0xA3); // ł Ł
        pair(0xB9, 0xA5); // ą Ą
        pair(0xBA, 0xAA); // ş Ş
        pair(0xBE, 0xBC); // ľ Ľ
        pair(0xBF, 0xAF); // ż Ż
        // The accented block: small letters 0xE0..0xFE over capitals 0xC0..0xDE,
        // except the division and multiplication signs.
        for (int c = 0xE0; c <= 0xFE; ++c) {
            if (c != 0xF7) {
                pair(c, c - 0x20);
            }
        }
    }
};

constexpr CaseTables kCase{};

// Reverse lookup for the high half; the table is small, a linear search is enough.
bool encodeHigh(char16_t unit, char& out) {
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
        if (kHighHalf[i] == unit) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

bool isHighSurrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

std::string fromUtf16(std::u16string_view text) {
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u < 0x80) {
            out[length++] = static_cast<char>(u);
            continue;
        }
        char c = kDefaultChar;
        if (isHighSurrogate(u) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            ++i; // one character outside the code page, one default character
        } else if (!encodeHigh(u, c)) {
            c = kDefaultChar;
        }
        out[length++] = c;
    }
    out.resize(length);
    return out;
}

std::u16string toUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out.push_back(b < 0x80 ? static_cast<char16_t>(b) : kHighHalf[b - 0x80]);
    }
    return out;
}

unsigned char upperCase(unsigned char c) {
    return kCase.upper[c];
}
unsigned char lowerCase(unsigned char c) {
    return kCase.lower[c];
}

} // namespace korekta::platform::codepage
