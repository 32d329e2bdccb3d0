#pragma once

// Writes one cabinet of one folder, stored or MSZIP (deflate on zlib, the
// 32 KiB history carried from block to block). The folder's data goes to a
// spill file beside the target; the finished cabinet is written under a
// temporary name beside the target and renamed over it, so a cabinet of the
// same name is replaced only by a complete one.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace korekta::platform {
class OutputFile;
}

namespace korekta::compress {

enum class CabinetMethod { Stored, MsZip };

// The writer's error numbers.
namespace cabwrite {
inline constexpr int kOpenSource = 1;
inline constexpr int kReadSource = 2;
inline constexpr int kOutOfMemory = 3;
inline constexpr int kTemporaryFile = 4;
inline constexpr int kUnknownCompression = 5;
inline constexpr int kCreateCabinet = 6;
inline constexpr int kCompression = 8;
} // namespace cabwrite

// MS-DOS date and time of a local time (1980 to 2107; seconds halved).
std::uint16_t dosDate(const QDateTime& local);
std::uint16_t dosTime(const QDateTime& local);
QDateTime fromDos(std::uint16_t date, std::uint16_t time);

class CabinetWriter {
public:
    // zlib's level for MSZIP; at this level the matching is tuned further.
    static constexpr int kDefaultLevel = 5;
    // Data is compressed in chunks of this many bytes (32 blocks), side by side.
    static constexpr std::size_t kChunkSize = 32 * 32768;

    // A chunk of the folder's data and, once compressed, its blocks.
    struct Chunk {
        struct Block {
            std::vector<unsigned char> bytes; // "CK" and the deflate data
            std::uint16_t uncompressed = 0;
        };
        std::vector<unsigned char> history;
        std::vector<unsigned char> input;
        std::vector<Block> blocks;
        int error = 0;
    };

    // `block` runs after every data block with its uncompressed and its
    // compressed size.
    using BlockDone = std::function<void(std::int64_t uncompressed, std::int64_t compressed)>;

    CabinetWriter(std::string targetNative, CabinetMethod method, int level, BlockDone block);
    ~CabinetWriter();
    CabinetWriter(const CabinetWriter&) = delete;
    CabinetWriter& operator=(const CabinetWriter&) = delete;

    // Adds one file under `storedName` (8-bit text); 0 or the error number.
    // A refused file adds no entry.
    int addFile(const std::string& sourceNative, const QByteArray& storedName);
    // Writes the cabinet and puts it in place; 0 or the error number.
    int finish();

private:
    struct Entry {
        QByteArray name;
        std::uint32_t size = 0;
        std::uint32_t offset = 0;
        std::uint16_t date = 0;
        std::uint16_t time = 0;
        std::uint16_t attributes = 0;
    };

    int openSpill();
    int feed(const char* data, std::size_t length);
    int emitChunk();
    int writeOldestChunk();
    int writeBlock(const unsigned char* data, std::size_t size, std::uint16_t uncompressed);
    void discard();

    std::string target_;
    CabinetMethod method_;
    int level_;
    BlockDone blockDone_;
    std::vector<Entry> entries_;
    std::string spillPath_;
    std::unique_ptr<platform::OutputFile> spill_;
    std::vector<unsigned char> input_;   // the chunk being filled
    std::vector<unsigned char> history_; // the last 32 KiB before it
    std::deque<std::future<Chunk>> inFlight_;
    std::uint64_t folderSize_ = 0; // uncompressed bytes of the folder
    std::uint64_t dataSize_ = 0;   // bytes of the CFDATA blocks
    std::uint32_t blocks_ = 0;
};

} // namespace korekta::compress
