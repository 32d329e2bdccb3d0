#pragma once

// The system's ANSI code page (Windows-1250, as on the workstations served):
// the one conversion pair between UTF-16 and 8-bit text, and its letter case
// tables. Nothing else in the program converts between the two by hand.

#include <string>
#include <string_view>

namespace korekta::platform::codepage {

// The code page's default character, written for anything it cannot represent.
inline constexpr char kDefaultChar = '?';

// UTF-16 to Windows-1250. Every code unit (or surrogate pair) that the code page
// cannot represent becomes one kDefaultChar; no "best fit" substitution.
std::string fromUtf16(std::u16string_view text);

// Windows-1250 to UTF-16. Bytes the code page leaves undefined (0x81, 0x83,
// 0x88, 0x90, 0x98) map to the C1 control of the same number, so that the
// round trip of any byte string is exact.
std::u16string toUtf16(std::string_view bytes);

// Letter case within the code page: ASCII letters and the accented letters of
// Windows-1250 that have a partner in it. Other bytes come back unchanged.
unsigned char upperCase(unsigned char c);
unsigned char lowerCase(unsigned char c);

} // namespace korekta::platform::codepage
