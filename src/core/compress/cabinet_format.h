#pragma once

// The Microsoft Cabinet format, version 1.3, as this program writes and
// checks it: field offsets and sizes as named constants, the block checksum,
// MS-DOS dates and little-endian access.

#include <cstddef>
#include <cstdint>

namespace korekta::compress::cab {

// CFHEADER.
inline constexpr char kSignature[4] = {'M', 'S', 'C', 'F'};
inline constexpr std::size_t kHeaderSize = 36;
inline constexpr std::size_t kHeaderCabinetSize = 8;  // u32 cbCabinet
inline constexpr std::size_t kHeaderFilesOffset = 16; // u32 coffFiles
inline constexpr std::size_t kHeaderVersionMinor = 24;
inline constexpr std::size_t kHeaderVersionMajor = 25;
inline constexpr std::size_t kHeaderFolderCount = 26;  // u16 cFolders
inline constexpr std::size_t kHeaderFileCount = 28;    // u16 cFiles
inline constexpr std::size_t kHeaderFlags = 30;        // u16
inline constexpr std::size_t kHeaderSetId = 32;        // u16
inline constexpr std::size_t kHeaderCabinetIndex = 34; // u16 iCabinet
inline constexpr std::uint8_t kVersionMinor = 3;
inline constexpr std::uint8_t kVersionMajor = 1;
inline constexpr std::uint16_t kFlagPrevious = 0x0001;
inline constexpr std::uint16_t kFlagNext = 0x0002;
inline constexpr std::uint16_t kFlagReserve = 0x0004;
// With kFlagReserve: u16 cbCFHeader, u8 cbCFFolder, u8 cbCFData, then the header's reserve.
inline constexpr std::size_t kReserveFieldsSize = 4;

// CFFOLDER.
inline constexpr std::size_t kFolderSize = 8; // u32 coffCabStart, u16 cCFData, u16 typeCompress
inline constexpr std::uint16_t kCompressionMask = 0x000F;
inline constexpr std::uint16_t kCompressionStored = 0;
inline constexpr std::uint16_t kCompressionMsZip = 1;
inline constexpr std::uint16_t kCompressionQuantum = 2;
inline constexpr std::uint16_t kCompressionLzx = 3;

// CFFILE: u32 cbFile, u32 uoffFolderStart, u16 iFolder, u16 date, u16 time,
// u16 attribs, then the NUL-terminated name.
inline constexpr std::size_t kFileFixedSize = 16;
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::uint16_t kAttributesKept = 0x27; // read-only, hidden, system, archive
inline constexpr std::uint16_t kFolderContinuedFromPrevious = 0xFFFD;

// CFDATA: u32 csum, u16 cbData, u16 cbUncomp, then the data.
inline constexpr std::size_t kDataHeaderSize = 8;
inline constexpr std::size_t kMaxBlockInput = 32768;
// An MSZIP block: "CK" and a deflate stream.
inline constexpr char kMsZipSignature[2] = {'C', 'K'};
inline constexpr std::size_t kMaxBlockOutput = kMaxBlockInput + 6144;

// The limits the writer gives itself: one cabinet, one folder.
inline constexpr std::int64_t kMaxCabinetSize = 2147483647;

inline void put16(unsigned char* at, std::uint16_t v) {
    at[0] = std::uint8_t(v);
    at[1] = std::uint8_t(v >> 8);
}
inline void put32(unsigned char* at, std::uint32_t v) {
    put16(at, std::uint16_t(v));
    put16(at + 2, std::uint16_t(v >> 16));
}
inline std::uint16_t get16(const unsigned char* at) {
    return std::uint16_t(at[0] | (at[1] << 8));
}
inline std::uint32_t get32(const unsigned char* at) {
    return std::uint32_t(get16(at)) | (std::uint32_t(get16(at + 2)) << 16);
}

// The format's checksum of `length` bytes, seeded with `seed`.
std::uint32_t checksum(const unsigned char* data, std::size_t length, std::uint32_t seed);

// A CFDATA block's checksum: its data, then its two size fields.
std::uint32_t blockChecksum(const unsigned char* data, std::uint16_t compressedSize, std::uint16_t uncompressedSize);

} // namespace korekta::compress::cab
