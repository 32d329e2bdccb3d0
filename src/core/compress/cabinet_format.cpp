/*
 * Computes the cabinet checksum by XOR-ing each whole little-endian 32-bit word into the seed,
 * then XOR-ing in the 1 to 3 leftover bytes. blockChecksum chains the two: the checksum of the
 * data becomes the seed for the checksum of the two 16-bit size fields.
 */
#include "core/compress/cabinet_format.h"

namespace korekta::compress::cab {

std::uint32_t checksum(const unsigned char* data, std::size_t length, std::uint32_t seed) {
    std::uint32_t sum = seed;
    std::size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        sum ^= get32(data + i);
    }
    // The tail is taken with its first byte highest.
    std::uint32_t tail = 0;
    // Example: with length 7 the loop leaves i at 4, so tail is data[4]<<16 | data[5]<<8 |
    // data[6]. A multiple of 4 leaves tail at 0.
    switch (length - i) {
    case 3:
        tail |= std::uint32_t(data[i++]) << 16;
        [[fallthrough]];
    case 2:
        tail |= std::uint32_t(data[i++]) << 8;
        [[fallthrough]];
    case 1:
        tail |= data[i];
        break;
    default:
        break;
    }
    return sum ^ tail;
}

std::uint32_t blockChecksum(const unsigned char* data, std::uint16_t compressedSize, std::uint16_t uncompressedSize) {
    unsigned char sizes[4];
    put16(sizes, compressedSize);
    put16(sizes + 2, uncompressedSize);
    return checksum(sizes, sizeof sizes, checksum(data, compressedSize, 0));
}

} // namespace korekta::compress::cab
