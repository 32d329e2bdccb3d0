/*
 * Turns Windows-style paths into native ones. On Windows the text passes through unchanged;
 * elsewhere a leading drive letter is swapped for that drive's configured root and every backslash
 * becomes a slash. The roots live in one table that setDriveRoot fills and nativePath reads.
 */
#include "platform/path_mapping.h"

#include <array>
#include <cctype>

namespace korekta::platform {
namespace {

// One slot per letter A to Z, indexed by the upper-cased letter. An empty slot means the drive
// maps to "/".
std::array<std::string, 26>& driveRoots() {
    static std::array<std::string, 26> roots;
    return roots;
}

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string nativePath(std::string_view windowsPath) {
#if defined(_WIN32)
    return std::string(windowsPath);
#else
    std::string rest;
    std::string root;
    // With C mapped to "/mnt/c", "c:\\Temp\\CONC.xml" gives root "/mnt/c/" and rest
    // "Temp/CONC.xml". Separators right after the colon are dropped so that no doubled slash
    // appears.
    if (windowsPath.size() >= 2 && isDriveLetter(windowsPath[0]) && windowsPath[1] == ':') {
        const std::string& configured =
            driveRoots()[static_cast<std::size_t>(std::toupper(static_cast<unsigned char>(windowsPath[0])) - 'A')];
        root = configured.empty() ? std::string("/") : configured;
        windowsPath.remove_prefix(2);
        while (!windowsPath.empty() && (windowsPath.front() == '\\' || windowsPath.front() == '/')) {
            windowsPath.remove_prefix(1);
        }
        if (root.back() != '/') {
            root.push_back('/');
        }
    }
    rest.reserve(windowsPath.size());
    for (const char c : windowsPath) {
        rest.push_back(c == '\\' ? '/' : c);
    }
    return root + rest;
#endif
}

// Anything that is not an ASCII letter is ignored, so no slot outside the 26 is ever written.
void setDriveRoot(char drive, std::string root) {
    if (isDriveLetter(drive)) {
        driveRoots()[static_cast<std::size_t>(std::toupper(static_cast<unsigned char>(drive)) - 'A')] = std::move(root);
    }
}

} // namespace korekta::platform
