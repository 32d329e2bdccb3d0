#include "core/compress/cabinet_writer.h"

#include "core/compress/cabinet_format.h"
#include "platform/files.h"
#include "platform/input_file.h"

#include <QFileInfo>
#include <zlib.h>

namespace korekta::compress {

std::uint16_t dosDate(const QDateTime& local) {
    const QDate d = local.date();
    const int year = std::clamp(d.year(), 1980, 2107);
    return std::uint16_t(((year - 1980) << 9) | (d.month() << 5) | d.day());
}

std::uint16_t dosTime(const QDateTime& local) {
    const QTime t = local.time();
    return std::uint16_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

QDateTime fromDos(std::uint16_t date, std::uint16_t time) {
    const QDate d(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F);
    const QTime t((time >> 11) & 0x1F, (time >> 5) & 0x3F, (time & 0x1F) * 2);
    return QDateTime(d.isValid() ? d : QDate(1980, 1, 1), t.isValid() ? t : QTime(0, 0), Qt::LocalTime);
}

struct CabinetWriter::Deflater {
    z_stream z{};
    bool ready = false;
    ~Deflater() {
        if (ready) {
            deflateEnd(&z);
        }
    }
};

CabinetWriter::CabinetWriter(std::string targetNative, CabinetMethod method, int level, BlockDone block)
    : target_(std::move(targetNative)), method_(method), level_(level), blockDone_(std::move(block)) {
    input_.reserve(cab::kMaxBlockInput);
}

CabinetWriter::~CabinetWriter() {
    discard();
}

void CabinetWriter::discard() {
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
    platform::deleteFile(spillPath_); // a leftover of a run that was cut short
    int error = 0;
    spill_ = platform::OutputFile::createNew(spillPath_, error);
    if (!spill_) {
        return cabwrite::kTemporaryFile;
    }
    if (method_ == CabinetMethod::MsZip) {
        deflater_ = std::make_unique<Deflater>();
        if (deflateInit2(&deflater_->z, level_, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
            return cabwrite::kOutOfMemory;
        }
        deflater_->ready = true;
        // Matching tuned on executables and text against gcab's output: longer
        // lazy matches, a shorter chain than the level's own.
        constexpr int kGoodLength = 16;
        constexpr int kMaxLazy = 32;
        constexpr int kNiceLength = 64;
        constexpr int kMaxChain = 24;
        if (level_ == kDefaultLevel &&
            deflateTune(&deflater_->z, kGoodLength, kMaxLazy, kNiceLength, kMaxChain) != Z_OK) {
            return cabwrite::kCompression;
        }
        output_.resize(2 + deflateBound(&deflater_->z, cab::kMaxBlockInput) + 16);
    }
    return 0;
}

int CabinetWriter::emitBlock() {
    if (input_.empty()) {
        return 0;
    }
    if (blocks_ == 0xFFFF) {
        return cabwrite::kCompression; // one folder holds at most 65535 blocks
    }
    const unsigned char* data = input_.data();
    std::size_t size = input_.size();
    if (method_ == CabinetMethod::MsZip) {
        // One deflate stream runs through the whole folder, so every block
        // may refer back into the 32 KiB before it without the window being
        // built again. Each block's data is completed (Z_BLOCK) and closed
        // with an empty final block with fixed codes (10 bits), padded to a
        // whole byte: a decoder sees one complete stream per block.
        z_stream& z = deflater_->z;
        output_[0] = cab::kMsZipSignature[0];
        output_[1] = cab::kMsZipSignature[1];
        z.next_in = input_.data();
        z.avail_in = uInt(input_.size());
        z.next_out = output_.data() + 2;
        z.avail_out = uInt(output_.size() - 2);
        if (deflate(&z, Z_BLOCK) != Z_OK || z.avail_in != 0) {
            return cabwrite::kCompression;
        }
        unsigned pendingBytes = 0;
        int pendingBits = 0;
        constexpr int kFinalEmptyBlockBits = 10;
        constexpr int kFinalEmptyBlock = 0x003; // BFINAL 1, fixed codes, end of block
        if (deflatePending(&z, &pendingBytes, &pendingBits) != Z_OK ||
            deflatePrime(&z, kFinalEmptyBlockBits, kFinalEmptyBlock) != Z_OK) {
            return cabwrite::kCompression;
        }
        const int padding = (8 - (pendingBits + kFinalEmptyBlockBits) % 8) % 8;
        if (padding > 0 && deflatePrime(&z, padding, 0) != Z_OK) {
            return cabwrite::kCompression;
        }
        // Out with the pending bytes; there is no input, so nothing else is written.
        const int rc = deflate(&z, Z_BLOCK);
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || deflatePending(&z, &pendingBytes, &pendingBits) != Z_OK ||
            pendingBytes != 0 || pendingBits != 0) {
            return cabwrite::kCompression;
        }
        size = output_.size() - z.avail_out;
        data = output_.data();
        if (size > cab::kMaxBlockOutput) {
            return cabwrite::kCompression;
        }
    }
    unsigned char header[cab::kDataHeaderSize];
    cab::put32(header, cab::blockChecksum(data, std::uint16_t(size), std::uint16_t(input_.size())));
    cab::put16(header + 4, std::uint16_t(size));
    cab::put16(header + 6, std::uint16_t(input_.size()));
    if (!spill_->write(reinterpret_cast<const char*>(header), sizeof header) ||
        !spill_->write(reinterpret_cast<const char*>(data), size)) {
        return cabwrite::kTemporaryFile;
    }
    ++blocks_;
    dataSize_ += sizeof header + size;
    const auto uncompressed = std::int64_t(input_.size());
    input_.clear();
    if (blockDone_) {
        blockDone_(uncompressed, std::int64_t(size));
    }
    return 0;
}

int CabinetWriter::feed(const char* data, std::size_t length) {
    while (length > 0) {
        const std::size_t take = std::min(length, cab::kMaxBlockInput - input_.size());
        input_.insert(input_.end(), reinterpret_cast<const unsigned char*>(data),
                      reinterpret_cast<const unsigned char*>(data) + take);
        folderSize_ += take;
        data += take;
        length -= take;
        if (input_.size() == cab::kMaxBlockInput) {
            if (const int error = emitBlock(); error != 0) {
                return error;
            }
        }
    }
    return 0;
}

int CabinetWriter::addFile(const std::string& sourceNative, const QByteArray& storedName) {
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
    if (folderSize_ + size > std::uint64_t(cab::kMaxCabinetSize)) {
        return cabwrite::kCompression; // past one folder's and one cabinet's reach
    }
    Entry entry;
    entry.name = storedName.left(qsizetype(cab::kMaxNameLength));
    entry.offset = std::uint32_t(folderSize_);
    const QDateTime local = info.lastModified().toLocalTime();
    entry.date = dosDate(local);
    entry.time = dosTime(local);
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
    entry.size = std::uint32_t(read);
    entries_.push_back(std::move(entry));
    return 0;
}

int CabinetWriter::finish() {
    if (const int error = openSpill(); error != 0) {
        return error;
    }
    if (const int error = emitBlock(); error != 0) {
        discard();
        return error;
    }
    if (!spill_->close()) {
        discard();
        return cabwrite::kTemporaryFile;
    }
    // Header, folder and files, then the data.
    std::size_t filesSize = 0;
    for (const Entry& e : entries_) {
        filesSize += cab::kFileFixedSize + std::size_t(e.name.size()) + 1;
    }
    const std::uint64_t dataStart = cab::kHeaderSize + cab::kFolderSize + filesSize;
    const std::uint64_t total = dataStart + dataSize_;
    if (total > std::uint64_t(cab::kMaxCabinetSize) || entries_.size() > 0xFFFF) {
        discard();
        return cabwrite::kCompression;
    }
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
    cab::put32(folder, std::uint32_t(dataStart));
    cab::put16(folder + 4, std::uint16_t(blocks_));
    cab::put16(folder + 6, method_ == CabinetMethod::MsZip ? cab::kCompressionMsZip : cab::kCompressionStored);
    unsigned char* at = folder + cab::kFolderSize;
    for (const Entry& e : entries_) {
        cab::put32(at, e.size);
        cab::put32(at + 4, e.offset);
        cab::put16(at + 8, 0);
        cab::put16(at + 10, e.date);
        cab::put16(at + 12, e.time);
        cab::put16(at + 14, e.attributes);
        std::copy(e.name.begin(), e.name.end(), at + cab::kFileFixedSize);
        at += cab::kFileFixedSize + std::size_t(e.name.size()) + 1;
    }
    const std::string fresh = target_ + ".korekta-new";
    platform::deleteFile(fresh);
    int error = 0;
    auto out = platform::OutputFile::createNew(fresh, error);
    bool ok = out && out->write(reinterpret_cast<const char*>(head.data()), head.size());
    if (ok) {
        const auto data = platform::InputFile::open(spillPath_, error);
        ok = data != nullptr;
        std::vector<char> buffer(1024 * 1024);
        for (long n = 0; ok && (n = data->read(buffer.data(), buffer.size())) != 0;) {
            ok = n > 0 && out->write(buffer.data(), std::size_t(n));
        }
    }
    ok = ok && out->close();
    platform::deleteFile(spillPath_);
    spill_.reset();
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
