/*
 * Builds a one-folder cabinet. addFile reads each source into one running folder stream, feed cuts
 * that stream into chunks, and emitChunk either writes stored blocks at once or hands each chunk,
 * with the history before it, to compressChunk on its own thread. writeOldestChunk collects
 * finished chunks strictly in the order they were started, and writeBlock appends each block with
 * its CFDATA header to the spill file, counting blocks and bytes. finish drains what is left, lays
 * the header, folder and file table in front of the spill's data in a second file, and renames
 * that file over the target. discard, run on errors and from the destructor, waits for every
 * worker before closing and deleting the spill file.
 */
#include "core/compress/cabinet_writer.h"

#include "core/compress/cabinet_format.h"
#include "platform/files.h"
#include "platform/input_file.h"

#include <QFileInfo>
#include <algorithm>
#include <thread>
#include <zlib.h>

namespace korekta::compress {

// Puts year minus 1980 in bits 9 to 15, the month in bits 5 to 8 and the day in bits 0 to 4, so
// 2024-03-15 gives (44<<9)|(3<<5)|15 = 22639. Years outside the range are clamped, while the month
// and day are kept.
std::uint16_t dosDate(const QDateTime& local) {
    const QDate d = local.date();
    const int year = std::clamp(d.year(), 1980, 2107);
    return std::uint16_t(((year - 1980) << 9) | (d.month() << 5) | d.day());
}

// Puts the hour in bits 11 to 15, the minute in bits 5 to 10 and the halved seconds in bits 0 to
// 4, so 13:45:31 gives (13<<11)|(45<<5)|15 = 28079, which reads back as 13:45:30.
std::uint16_t dosTime(const QDateTime& local) {
    const QTime t = local.time();
    return std::uint16_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

// Reverses dosDate and dosTime. A date that is not valid, such as month 0, falls back to 1 January
// 1980, and a time that is not valid falls back to midnight.
QDateTime fromDos(std::uint16_t date, std::uint16_t time) {
    const QDate d(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime t((time >> 11) & 0x1F, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    return QDateTime(d.isValid() ? d : QDate(1980, 1, 1), t.isValid() ? t : QTime(0, 0), Qt::LocalTime);
}

namespace {

// Matching tuned on executables and text against gcab's output: longer lazy
// matches, a shorter chain than the level's own.
constexpr int kGoodLength = 16;
constexpr int kMaxLazy = 32;
constexpr int kNiceLength = 64;
constexpr int kMaxChain = 24;
// The three header bits of the empty final block plus the seven-bit end-of-block code of the fixed
// table.
constexpr int kFinalEmptyBlockBits = 10;
constexpr int kFinalEmptyBlock = 0x003; // BFINAL 1, fixed codes, end of block

// Calls deflateEnd only when deflateInit2 succeeded, so every early return from compressChunk
// frees zlib's state.
struct Stream {
    z_stream z{};
    bool ready = false;
    ~Stream() {
        if (ready) {
            deflateEnd(&z);
        }
    }
};

// Compresses one chunk of whole blocks (the last one may be short). One
// deflate stream runs through the chunk, primed with the 32 KiB before it,
// so every block may refer back into the history without the window being
// built again; each block's data is completed (Z_BLOCK) and closed with an
// empty final block with fixed codes, padded to a whole byte, so a decoder
// sees one complete stream per block.
CabinetWriter::Chunk compressChunk(CabinetWriter::Chunk chunk, int level) {
    Stream s;
    // Window bits of -15 ask zlib for raw deflate with a 32 KiB window and no zlib header or
    // trailer. Any failure here is reported as out of memory.
    if (deflateInit2(&s.z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        chunk.error = cabwrite::kOutOfMemory;
        return chunk;
    }
    s.ready = true;
    // The tuning applies only at kDefaultLevel. Setting the dictionary makes the previous chunk's
    // tail the window, so the first block of this chunk can match into it.
    if ((level == CabinetWriter::kDefaultLevel &&
         deflateTune(&s.z, kGoodLength, kMaxLazy, kNiceLength, kMaxChain) != Z_OK) ||
        (!chunk.history.empty() &&
         deflateSetDictionary(&s.z, chunk.history.data(), uInt(chunk.history.size())) != Z_OK)) {
        chunk.error = cabwrite::kCompression;
        return chunk;
    }
    // Room for the two signature bytes, zlib's bound for one whole block, and spare bytes for the
    // primed empty block and its padding.
    const std::size_t bound = 2 + deflateBound(&s.z, cab::kMaxBlockInput) + 16;
    for (std::size_t at = 0; at < chunk.input.size(); at += cab::kMaxBlockInput) {
        const std::size_t n = std::min(cab::kMaxBlockInput, chunk.input.size() - at);
        std::vector<unsigned char> out(bound);
        out[0] = cab::kMsZipSignature[0];
        out[1] = cab::kMsZipSignature[1];
        z_stream& z = s.z;
        z.next_in = chunk.input.data() + at;
        z.avail_in = uInt(n);
        z.next_out = out.data() + 2;
        z.avail_out = uInt(out.size() - 2);
        unsigned pendingBytes = 0;
        int pendingBits = 0;
        // Z_BLOCK ends the current deflate block without aligning to a byte. deflatePending then
        // reports how many bits zlib still holds, and the empty final block is primed right after
        // them.
        bool ok = deflate(&z, Z_BLOCK) == Z_OK && z.avail_in == 0 &&
                  deflatePending(&z, &pendingBytes, &pendingBits) == Z_OK &&
                  deflatePrime(&z, kFinalEmptyBlockBits, kFinalEmptyBlock) == Z_OK;
        // Pads to the next byte boundary. With 3 pending bits, 3 + 10 = 13 leaves 5 bits in the
        // last byte, so 3 zero bits are added; with 6 pending bits, 16 is already whole and
        // nothing is added.
        const int padding = (8 - (pendingBits + kFinalEmptyBlockBits) % 8) % 8;
        ok = ok && (padding == 0 || deflatePrime(&z, padding, 0) == Z_OK);
        // Out with the pending bytes; without input nothing else is written.
        const int rc = ok ? deflate(&z, Z_BLOCK) : Z_STREAM_ERROR;
        // Z_BUF_ERROR is accepted because a call with no input can return it. The block counts as
        // done only when no byte or bit is left inside zlib, so the next block starts on a fresh
        // byte in its own buffer.
        ok = ok && (rc == Z_OK || rc == Z_BUF_ERROR) && deflatePending(&z, &pendingBytes, &pendingBits) == Z_OK &&
             pendingBytes == 0 && pendingBits == 0;
        // Trims the buffer to what deflate wrote. A block larger than the format's output limit
        // fails the whole chunk rather than being split.
        out.resize(out.size() - z.avail_out);
        if (!ok || out.size() > cab::kMaxBlockOutput) {
            chunk.error = cabwrite::kCompression;
            return chunk;
        }
        // The deflate state stays open for the next block, so that block's matches may reach back
        // into this one.
        chunk.blocks.push_back({std::move(out), std::uint16_t(n)});
    }
    return chunk;
}

} // namespace

CabinetWriter::CabinetWriter(std::string targetNative, CabinetMethod method, int level, BlockDone block)
    : target_(std::move(targetNative)), method_(method), level_(level), blockDone_(std::move(block)) {
    // Reserving one chunk up front keeps feed's inserts from reallocating while the chunk fills.
    input_.reserve(kChunkSize);
}

CabinetWriter::~CabinetWriter() {
    discard();
}

// Waits out every running compression so no worker outlives the writer, and drops their results.
// The spill file is deleted only while spill_ is set, so after a successful finish, which has
// already reset spill_, nothing is removed.
void CabinetWriter::discard() {
    for (auto& pending : inFlight_) {
        pending.wait();
    }
    inFlight_.clear();
    if (spill_) {
        spill_->close();
        spill_.reset();
        platform::deleteFile(spillPath_);
    }
}

int CabinetWriter::openSpill() {
    if (spill_) {
        return 0;
    }
    spillPath_ = target_ + ".korekta-data";
    // Runs before createNew, which only makes a file that does not exist yet.
    platform::deleteFile(spillPath_); // a leftover of a run that was cut short
    int error = 0;
    spill_ = platform::OutputFile::createNew(spillPath_, error);
    // The error that createNew reports is not passed on; any failure becomes kTemporaryFile.
    return spill_ ? 0 : cabwrite::kTemporaryFile;
}

int CabinetWriter::writeBlock(const unsigned char* data, std::size_t size, std::uint16_t uncompressed) {
    // The folder's block count is a 16-bit field, so the 65536th block is refused.
    if (blocks_ == 0xFFFF) {
        return cabwrite::kCompression; // one folder holds at most 65535 blocks
    }
    unsigned char header[cab::kDataHeaderSize];
    // The block header holds the checksum at offset 0, the compressed size at 4 and the
    // uncompressed size at 6; the block's bytes follow it.
    cab::put32(header, cab::blockChecksum(data, std::uint16_t(size), uncompressed));
    cab::put16(header + 4, std::uint16_t(size));
    cab::put16(header + 6, uncompressed);
    if (!spill_->write(reinterpret_cast<const char*>(header), sizeof header) ||
        !spill_->write(reinterpret_cast<const char*>(data), size)) {
        return cabwrite::kTemporaryFile;
    }
    ++blocks_;
    // finish adds dataSize_ to the header size to get the cabinet's total, so it must match what
    // the spill holds.
    dataSize_ += sizeof header + size;
    if (blockDone_) {
        blockDone_(uncompressed, std::int64_t(size));
    }
    return 0;
}

int CabinetWriter::writeOldestChunk() {
    // get() blocks until the oldest chunk is done, even if later chunks finished first, which
    // keeps blocks in folder order. The future is popped before its error is checked, so a failed
    // chunk is not looked at again.
    Chunk done = inFlight_.front().get();
    inFlight_.pop_front();
    if (done.error != 0) {
        return done.error;
    }
    for (const Chunk::Block& b : done.blocks) {
        if (const int error = writeBlock(b.bytes.data(), b.bytes.size(), b.uncompressed); error != 0) {
            return error;
        }
    }
    return 0;
}

int CabinetWriter::emitChunk() {
    if (input_.empty()) {
        return 0;
    }
    // Stored data is written at once on this thread, in blocks of up to cab::kMaxBlockInput bytes,
    // with no history and nothing left in flight.
    if (method_ == CabinetMethod::Stored) {
        for (std::size_t at = 0; at < input_.size(); at += cab::kMaxBlockInput) {
            const std::size_t n = std::min(cab::kMaxBlockInput, input_.size() - at);
            if (const int error = writeBlock(input_.data() + at, n, std::uint16_t(n)); error != 0) {
                return error;
            }
        }
        input_.clear();
        return 0;
    }
    // Chunks are compressed side by side, each on the 32 KiB before it, and
    // written in order.
    Chunk chunk;
    // The chunk takes the history left by the previous chunk, and at most one block's worth from
    // this chunk's end becomes the history for the next. The first chunk starts with an empty
    // history and so gets no dictionary.
    chunk.history = std::move(history_);
    const std::size_t keep = std::min(input_.size(), cab::kMaxBlockInput);
    history_.assign(input_.end() - std::ptrdiff_t(keep), input_.end());
    chunk.input = std::move(input_);
    // A moved-from vector has no guaranteed state, so input_ is rebuilt and reserved again.
    input_ = std::vector<unsigned char>();
    input_.reserve(kChunkSize);
    inFlight_.push_back(std::async(std::launch::async, compressChunk, std::move(chunk), level_));
    // hardware_concurrency may return 0, so at least one worker is assumed. With 8 workers, a
    // ninth pending chunk makes the oldest one be written first, which caps how many chunks are
    // held in memory.
    const std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
    while (inFlight_.size() > workers) {
        if (const int error = writeOldestChunk(); error != 0) {
            return error;
        }
    }
    return 0;
}

int CabinetWriter::feed(const char* data, std::size_t length) {
    while (length > 0) {
        // Takes only what fits in the current chunk. With an empty chunk, a 3,145,728-byte write
        // fills three chunks of 32 * 32768 bytes, emits each one and leaves input_ empty. Files
        // are not aligned to chunks, so the next file continues in the same chunk.
        const std::size_t take = std::min(length, kChunkSize - input_.size());
        input_.insert(input_.end(), reinterpret_cast<const unsigned char*>(data),
                      reinterpret_cast<const unsigned char*>(data) + take);
        folderSize_ += take;
        data += take;
        length -= take;
        if (input_.size() == kChunkSize) {
            if (const int error = emitChunk(); error != 0) {
                return error;
            }
        }
    }
    return 0;
}

int CabinetWriter::addFile(const std::string& sourceNative, const QByteArray& storedName) {
    // Opens the spill first, so the blocks that feed writes have a file to go to.
    if (const int error = openSpill(); error != 0) {
        return error;
    }
    int openError = 0;
    const auto file = platform::InputFile::open(sourceNative, openError);
    if (!file) {
        return cabwrite::kOpenSource;
    }
    const QFileInfo info(QString::fromStdString(sourceNative));
    const std::uint64_t size = std::uint64_t(info.size());
    // The size from the file system is only a first check; the loop below checks again against the
    // bytes actually read.
    if (folderSize_ + size > std::uint64_t(cab::kMaxCabinetSize)) {
        return cabwrite::kCompression; // past one folder's and one cabinet's reach
    }
    Entry entry;
    // Longer names are cut to cab::kMaxNameLength bytes. The offset is where the file starts
    // within the uncompressed folder stream, not within the cabinet.
    entry.name = storedName.left(qsizetype(cab::kMaxNameLength));
    entry.offset = std::uint32_t(folderSize_);
    const QDateTime local = info.lastModified().toLocalTime();
    entry.date = dosDate(local);
    entry.time = dosTime(local);
    // Archive (0x20) is always set and read-only (0x01) only when the owner may not write; both
    // then pass through cab::kAttributesKept.
    const bool readOnly = !info.permissions().testFlag(QFileDevice::WriteOwner);
    entry.attributes = std::uint16_t((readOnly ? 0x01 : 0) | 0x20) & cab::kAttributesKept;
    std::vector<char> buffer(256 * 1024);
    std::uint64_t read = 0;
    for (;;) {
        const long n = file->read(buffer.data(), buffer.size());
        if (n < 0) {
            return cabwrite::kReadSource;
        }
        if (n == 0) {
            break;
        }
        if (folderSize_ + std::uint64_t(n) > std::uint64_t(cab::kMaxCabinetSize)) {
            return cabwrite::kCompression; // grew past the limit while being read
        }
        if (const int error = feed(buffer.data(), std::size_t(n)); error != 0) {
            return error;
        }
        read += std::uint64_t(n);
    }
    // The entry records the bytes actually read, which can differ from the size QFileInfo
    // reported.
    entry.size = std::uint32_t(read);
    entries_.push_back(std::move(entry));
    return 0;
}

int CabinetWriter::finish() {
    // Opening the spill here covers a cabinet with no files, which still gets an empty data area.
    if (const int error = openSpill(); error != 0) {
        return error;
    }
    // Flushes the last chunk, which may be short, then writes every pending chunk in order. The
    // first error stops the loop and is returned after discard.
    int flushed = emitChunk();
    while (flushed == 0 && !inFlight_.empty()) {
        flushed = writeOldestChunk();
    }
    if (flushed != 0) {
        discard();
        return flushed;
    }
    if (!spill_->close()) {
        discard();
        return cabwrite::kTemporaryFile;
    }
    // Header, folder and files, then the data.
    std::size_t filesSize = 0;
    for (const Entry& e : entries_) {
        // Each file record is the fixed part, the name and its terminating zero, so names of 5 and
        // 6 bytes take 2 * cab::kFileFixedSize + 13 bytes.
        filesSize += cab::kFileFixedSize + std::size_t(e.name.size()) + 1;
    }
    const std::uint64_t dataStart = cab::kHeaderSize + cab::kFolderSize + filesSize;
    const std::uint64_t total = dataStart + dataSize_;
    // The file count is a 16-bit field, hence the 0xFFFF limit.
    if (total > std::uint64_t(cab::kMaxCabinetSize) || entries_.size() > 0xFFFF) {
        discard();
        return cabwrite::kCompression;
    }
    // Zero-filling makes every field not set below, and each name's terminator, zero.
    std::vector<unsigned char> head(std::size_t(dataStart), 0);
    unsigned char* h = head.data();
    std::copy(std::begin(cab::kSignature), std::end(cab::kSignature), h);
    cab::put32(h + cab::kHeaderCabinetSize, std::uint32_t(total));
    cab::put32(h + cab::kHeaderFilesOffset, std::uint32_t(cab::kHeaderSize + cab::kFolderSize));
    h[cab::kHeaderVersionMinor] = cab::kVersionMinor;
    h[cab::kHeaderVersionMajor] = cab::kVersionMajor;
    cab::put16(h + cab::kHeaderFolderCount, 1);
    cab::put16(h + cab::kHeaderFileCount, std::uint16_t(entries_.size()));
    unsigned char* folder = h + cab::kHeaderSize;
    // The single folder record gives where its data starts, how many blocks it has and its
    // compression type.
    cab::put32(folder, std::uint32_t(dataStart));
    cab::put16(folder + 4, std::uint16_t(blocks_));
    cab::put16(folder + 6, method_ == CabinetMethod::MsZip ? cab::kCompressionMsZip : cab::kCompressionStored);
    unsigned char* at = folder + cab::kFolderSize;
    for (const Entry& e : entries_) {
        cab::put32(at, e.size);
        cab::put32(at + 4, e.offset);
        // Folder index 0, the only folder.
        cab::put16(at + 8, 0);
        cab::put16(at + 10, e.date);
        cab::put16(at + 12, e.time);
        cab::put16(at + 14, e.attributes);
        std::copy(e.name.begin(), e.name.end(), at + cab::kFileFixedSize);
        at += cab::kFileFixedSize + std::size_t(e.name.size()) + 1;
    }
    // The complete cabinet is built under a second temporary name, so the target's name is touched
    // only by the final rename.
    const std::string fresh = target_ + ".korekta-new";
    platform::deleteFile(fresh);
    int error = 0;
    auto out = platform::OutputFile::createNew(fresh, error);
    bool ok = out && out->write(reinterpret_cast<const char*>(head.data()), head.size());
    if (ok) {
        const auto data = platform::InputFile::open(spillPath_, error);
        ok = data != nullptr;
        std::vector<char> buffer(1024 * 1024);
        // Copies the spill after the header in 1 MiB reads. A read of 0 ends the copy and a
        // negative read fails it.
        for (long n = 0; ok && (n = data->read(buffer.data(), buffer.size())) != 0;) {
            ok = n > 0 && out->write(buffer.data(), std::size_t(n));
        }
    }
    ok = ok && out->close();
    // The spill is deleted whether or not the copy worked, and spill_ is reset so discard will not
    // act on it again.
    platform::deleteFile(spillPath_);
    spill_.reset();
    // On any failure the partly written file is closed and removed, and kCreateCabinet is
    // returned.
    if (!ok || !platform::renameFile(fresh, target_)) {
        if (out) {
            out->close();
        }
        platform::deleteFile(fresh);
        return cabwrite::kCreateCabinet;
    }
    return 0;
}

} // namespace korekta::compress
