#pragma once

// Reading cabinets from the update server, which are hostile until checked:
// our own code reads the header and the entry table and refuses what this
// program does not take (not a cabinet, another version, a multi-part
// cabinet, sizes and offsets beyond the file or the format's limits); only
// then does libmspack decompress, and it never opens a file of its own: the
// output files are created by the caller and handed over.

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korekta::platform {
class OutputFile;
}

namespace korekta::compress {

// The reader's error numbers.
namespace cabread {
inline constexpr int kNotFound = 1;
inline constexpr int kNotCabinet = 2;
inline constexpr int kUnknownVersion = 3;
inline constexpr int kCorrupt = 4;
inline constexpr int kOutOfMemory = 5;
inline constexpr int kUnknownCompression = 6;
inline constexpr int kDecompression = 7;
inline constexpr int kTarget = 8;
inline constexpr int kReserveMismatch = 9;
inline constexpr int kWrongCabinet = 10;
inline constexpr int kAborted = 11;
} // namespace cabread

struct CabinetFileEntry {
    QByteArray name; // as stored, 8-bit text
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
    std::uint16_t folder = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint16_t attributes = 0;
};

struct CabinetListing {
    int error = 0; // 0 or the reader's error number
    bool multiPart = false;
    std::uint16_t declaredFiles = 0;
    std::vector<CabinetFileEntry> entries;
};

// Reads and checks the header and the entry table.
CabinetListing readCabinet(const std::string& cabinetNative);

// Decompresses the entries of one checked cabinet.
class CabinetExtractor {
public:
    explicit CabinetExtractor(std::string cabinetNative);
    ~CabinetExtractor();
    CabinetExtractor(const CabinetExtractor&) = delete;
    CabinetExtractor& operator=(const CabinetExtractor&) = delete;

    // 0 or the reader's error number.
    int open();
    // Writes entry `index` (in the cabinet's order) into `target`; 0 or the
    // reader's error number.
    int extract(std::size_t index, platform::OutputFile& target);

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace korekta::compress
