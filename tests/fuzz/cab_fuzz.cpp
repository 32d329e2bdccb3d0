// libFuzzer target: the cabinet reader - our header checks, then libmspack
// on our file operations. Any input must end in a listing and an extraction
// or a recorded error, never in a crash, a hang, a file outside the
// destination or a sanitizer report.

#include "core/compress/cab_components.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    static const fs::path root = [] {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        const fs::path dir = base / ("korekta-cab-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        return dir;
    }();
    const fs::path cabinet = root / "input.cab";
    const fs::path out = root / "out";
    {
        std::ofstream f(cabinet, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    fs::remove_all(out);
    korekta::compress::TCabDeCompress reader;
    reader.FileName = QString::fromStdString(cabinet.string());
    reader.DestinationPath = QString::fromStdString(out.string());
    try {
        reader.Refresh();
        reader.Extract(false);
    } catch (const korekta::compress::ECabError&) {
    }
    // Nothing may have been written beside the destination.
    for (const auto& e : fs::directory_iterator(root)) {
        if (e.path() != cabinet && e.path() != out) {
            __builtin_trap();
        }
    }
    return 0;
}
