/*
 * readCabinet checks a cabinet's header, folder entries and file entries against the real file
 * size, and returns either a listing or a reader error number. CabinetExtractor decompresses
 * through libmspack, on a System whose callbacks open only two things: the one cabinet path, for
 * reading, and one pending OutputFile, for writing under kOutputName. open must succeed before
 * extract. Each extract sets pending for the length of one libmspack extraction and clears it
 * afterwards. Handle is the file object libmspack passes back, holding either the cabinet stream
 * or the output.
 */
#include "core/compress/cabinet_reader.h"

#include "core/compress/cabinet_format.h"
#include "platform/files.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mspack.h>

namespace korekta::compress {
namespace {

// Bytes of a file from `offset`, at most `length`; fewer at its end.
std::vector<unsigned char> readAt(std::FILE* f, std::uint64_t offset, std::size_t length) {
    // A failed seek gives an empty vector. A short read is trimmed to the bytes actually read.
    std::vector<unsigned char> bytes(length);
    if (std::fseek(f, long(offset), SEEK_SET) != 0) {
        return {};
    }
    bytes.resize(std::fread(bytes.data(), 1, length, f));
    return bytes;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

CabinetListing readCabinet(const std::string& cabinetNative) {
    CabinetListing listing;
    // Returns a copy with the error set and the entries cleared, while declaredFiles and multiPart
    // keep the values read so far. A multi-part cabinet thus comes back as error 0 with multiPart
    // true and no entries.
    const auto fail = [&listing](int error) {
        listing.error = error;
        listing.entries.clear();
        return listing;
    };
    const auto fileSize = platform::fileSize(cabinetNative);
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(cabinetNative.c_str(), "rb"));
    // A missing size or a failed open both count as "not found".
    if (!fileSize || !f) {
        return fail(cabread::kNotFound);
    }
    const std::uint64_t size = *fileSize;
    // The 4 reserve fields are read together with the header. A file of 36 to 39 bytes still
    // passes this check and fails later only if it sets kFlagReserve.
    const std::vector<unsigned char> header = readAt(f.get(), 0, cab::kHeaderSize + cab::kReserveFieldsSize);
    if (header.size() < cab::kHeaderSize || std::memcmp(header.data(), cab::kSignature, 4) != 0) {
        return fail(cabread::kNotCabinet);
    }
    const unsigned char* h = header.data();
    if (h[cab::kHeaderVersionMajor] != cab::kVersionMajor || h[cab::kHeaderVersionMinor] != cab::kVersionMinor) {
        return fail(cabread::kUnknownVersion);
    }
    const std::uint16_t flags = cab::get16(h + cab::kHeaderFlags);
    listing.declaredFiles = cab::get16(h + cab::kHeaderFileCount);
    // Any previous or next flag, or a cabinet index other than 0, marks the cabinet as part of a
    // set.
    listing.multiPart =
        (flags & (cab::kFlagPrevious | cab::kFlagNext)) != 0 || cab::get16(h + cab::kHeaderCabinetIndex) != 0;
    if (listing.multiPart) {
        return fail(0);
    }
    const std::uint64_t declaredSize = cab::get32(h + cab::kHeaderCabinetSize);
    if (declaredSize > size) {
        return fail(cabread::kCorrupt); // cut short
    }
    std::uint64_t at = cab::kHeaderSize;
    std::uint64_t folderReserve = 0;
    std::uint64_t dataReserve = 0;
    // The u16 header reserve is read at offset 36, the folder reserve at 38 and the data reserve
    // at 39. Example: a header reserve of 20 puts the folder entries at 36 + 4 + 20 = 60.
    if ((flags & cab::kFlagReserve) != 0) {
        if (header.size() < cab::kHeaderSize + cab::kReserveFieldsSize) {
            return fail(cabread::kCorrupt);
        }
        const std::uint64_t headerReserve = cab::get16(h + cab::kHeaderSize);
        folderReserve = h[cab::kHeaderSize + 2];
        dataReserve = h[cab::kHeaderSize + 3];
        at += cab::kReserveFieldsSize + headerReserve;
        if (at > size) {
            return fail(cabread::kReserveMismatch);
        }
    }
    (void)dataReserve;
    const std::uint16_t folderCount = cab::get16(h + cab::kHeaderFolderCount);
    if (folderCount == 0) {
        return fail(cabread::kCorrupt);
    }
    // Each folder entry is 8 bytes plus the folder reserve. Example: a reserve of 4 with 2 folders
    // needs 24 bytes after `at`.
    const std::uint64_t folderEntry = cab::kFolderSize + folderReserve;
    if (at + folderEntry * folderCount > size) {
        return fail(cabread::kCorrupt);
    }
    const std::vector<unsigned char> folders = readAt(f.get(), at, std::size_t(folderEntry * folderCount));
    std::vector<std::uint64_t> folderLimit(folderCount);
    for (std::uint16_t i = 0; i < folderCount; ++i) {
        const unsigned char* folder = folders.data() + i * folderEntry;
        const std::uint32_t dataStart = cab::get32(folder);
        const std::uint16_t blocks = cab::get16(folder + 4);
        // Only the low 4 bits give the method. Anything above LZX (3) is rejected.
        const std::uint16_t type = cab::get16(folder + 6) & cab::kCompressionMask;
        if (type > cab::kCompressionLzx) {
            return fail(cabread::kUnknownCompression);
        }
        // The data must start inside the file, and for a folder with blocks the first 8-byte block
        // header must fit as well.
        if (dataStart > size || (blocks > 0 && dataStart + std::uint64_t(cab::kDataHeaderSize) > size)) {
            return fail(cabread::kCorrupt);
        }
        // The most uncompressed bytes the folder can hold, at 32768 per block. Example: 3 blocks
        // allow 98304.
        folderLimit[i] = std::uint64_t(blocks) * cab::kMaxBlockInput;
    }
    std::uint64_t fileAt = cab::get32(h + cab::kHeaderFilesOffset);
    if (fileAt > size) {
        return fail(cabread::kCorrupt);
    }
    // Capped by the number of 16-byte entries the file could hold, so a large declared count in a
    // small file does not reserve memory for it.
    listing.entries.reserve(std::min<std::size_t>(listing.declaredFiles, std::size_t(size / cab::kFileFixedSize)));
    for (std::uint16_t i = 0; i < listing.declaredFiles; ++i) {
        // Up to 16 + 255 + 1 = 272 bytes, which is the fixed part, the longest name and its NUL.
        // Near the end of the file fewer bytes come back.
        const std::vector<unsigned char> raw = readAt(f.get(), fileAt, cab::kFileFixedSize + cab::kMaxNameLength + 1);
        if (raw.size() < cab::kFileFixedSize + 1) {
            return fail(cabread::kCorrupt); // entries past the end
        }
        const auto* nameStart = raw.data() + cab::kFileFixedSize;
        const auto* nul =
            static_cast<const unsigned char*>(std::memchr(nameStart, 0, raw.size() - cab::kFileFixedSize));
        if (nul == nullptr) {
            return fail(cabread::kCorrupt);
        }
        CabinetFileEntry e;
        e.size = cab::get32(raw.data());
        e.offset = cab::get32(raw.data() + 4);
        e.folder = cab::get16(raw.data() + 8);
        e.date = cab::get16(raw.data() + 10);
        e.time = cab::get16(raw.data() + 12);
        e.attributes = cab::get16(raw.data() + 14);
        e.name = QByteArray(reinterpret_cast<const char*>(nameStart), nul - nameStart);
        // Special folder indexes such as kFolderContinuedFromPrevious are at least folderCount in
        // any cabinet, so they fail here too.
        if (e.folder >= folderCount) {
            return fail(cabread::kCorrupt); // a folder index out of range (continued folders included)
        }
        // The sum is taken in 64 bits, so it cannot wrap. Example: offset 90000 and size 10000 in
        // a 3-block folder give 100000 > 98304, so the cabinet is corrupt.
        if (std::uint64_t(e.offset) + e.size > folderLimit[e.folder]) {
            return fail(cabread::kCorrupt); // declared beyond the folder's data
        }
        // The next entry starts right after this entry's NUL.
        fileAt += cab::kFileFixedSize + std::uint64_t(nul - nameStart) + 1;
        listing.entries.push_back(std::move(e));
    }
    return listing;
}

// --- decompression through libmspack, on our file operations ----------------------

namespace {

// A handle holds either the cabinet stream or the output, never both; the callbacks tell them
// apart by which pointer is set.
struct Handle {
    std::FILE* cabinet = nullptr;           // the cabinet, read
    platform::OutputFile* output = nullptr; // an output file, written
    bool failed = false;
};

// openFile casts the mspack_system pointer back to System, which relies on base being the first
// member.
struct System {
    mspack_system base;
    std::string cabinet;                     // the only file it may open for reading
    // Cleared on the first write open, so libmspack can open the output only once per extract.
    platform::OutputFile* pending = nullptr; // the only file it may write, once
};

constexpr char kOutputName[] = "\x01output";

// Reading is allowed only for a name equal to the stored cabinet path. Writing is allowed only for
// kOutputName while a target is pending.
mspack_file* openFile(mspack_system* self, const char* name, int mode) {
    auto* sys = reinterpret_cast<System*>(self);
    if (mode == MSPACK_SYS_OPEN_READ && name != nullptr && sys->cabinet == name) {
        std::FILE* f = std::fopen(name, "rb");
        return f == nullptr ? nullptr : reinterpret_cast<mspack_file*>(new Handle{f, nullptr});
    }
    if (mode == MSPACK_SYS_OPEN_WRITE && name != nullptr && std::strcmp(name, kOutputName) == 0 &&
        sys->pending != nullptr) {
        auto* h = new Handle{nullptr, sys->pending};
        sys->pending = nullptr;
        return reinterpret_cast<mspack_file*>(h);
    }
    return nullptr; // nothing else is ever opened, created or appended to
}

// Only the cabinet stream is closed here. The OutputFile belongs to the caller of extract, which
// closes it.
void closeFile(mspack_file* file) {
    auto* h = reinterpret_cast<Handle*>(file);
    if (h->cabinet != nullptr) {
        std::fclose(h->cabinet);
    }
    delete h;
}

int readFile(mspack_file* file, void* buffer, int bytes) {
    auto* h = reinterpret_cast<Handle*>(file);
    // A read on the output handle, or a negative count, fails. ferror separates a real error from
    // a short read at the end of the file.
    if (h->cabinet == nullptr || bytes < 0) {
        return -1;
    }
    const std::size_t n = std::fread(buffer, 1, std::size_t(bytes), h->cabinet);
    return std::ferror(h->cabinet) ? -1 : int(n);
}

int writeFile(mspack_file* file, void* buffer, int bytes) {
    auto* h = reinterpret_cast<Handle*>(file);
    // Succeeds only when the whole buffer is written; a partial write counts as a failure.
    if (h->output == nullptr || bytes < 0 || !h->output->write(static_cast<const char*>(buffer), std::size_t(bytes))) {
        return -1;
    }
    return bytes;
}

// Only the cabinet can seek. Any mode other than START or CUR is taken as END.
int seekFile(mspack_file* file, off_t offset, int mode) {
    auto* h = reinterpret_cast<Handle*>(file);
    if (h->cabinet == nullptr) {
        return -1;
    }
    const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
    return std::fseek(h->cabinet, long(offset), whence) == 0 ? 0 : -1;
}

off_t tellFile(mspack_file* file) {
    auto* h = reinterpret_cast<Handle*>(file);
    return h->cabinet == nullptr ? off_t(-1) : off_t(std::ftell(h->cabinet));
}

// libmspack's messages are discarded.
void message(mspack_file*, const char*, ...) {}

void* allocate(mspack_system*, size_t bytes) {
    return std::malloc(bytes);
}

void release(void* p) {
    std::free(p);
}

// libmspack passes the source first and the destination second, the reverse of memmove's order.
// memmove also copes with overlapping ranges.
void copyBytes(void* from, void* to, size_t bytes) {
    std::memmove(to, from, bytes);
}

// The reader's number for a libmspack error; `decompressing` tells a data
// format error while decompressing from one in the cabinet's structure.
int readerError(int mspackError, bool decompressing) {
    // MSPACK_ERR_DATAFORMAT means a corrupt cabinet when opening and a decompression failure when
    // extracting. Unlisted codes map to kCorrupt.
    switch (mspackError) {
    case MSPACK_ERR_OK:
        return 0;
    case MSPACK_ERR_OPEN:
        return cabread::kNotFound;
    case MSPACK_ERR_SIGNATURE:
        return cabread::kNotCabinet;
    case MSPACK_ERR_NOMEMORY:
        return cabread::kOutOfMemory;
    case MSPACK_ERR_WRITE:
        return cabread::kTarget;
    case MSPACK_ERR_DECRUNCH:
    case MSPACK_ERR_CHECKSUM:
        return cabread::kDecompression;
    case MSPACK_ERR_DATAFORMAT:
        return decompressing ? cabread::kDecompression : cabread::kCorrupt;
    default:
        return cabread::kCorrupt;
    }
}

} // namespace

// files copies libmspack's linked list in its own order, so extract can reach an entry by
// position.
struct CabinetExtractor::State {
    System sys{};
    mscab_decompressor* decompressor = nullptr;
    mscabd_cabinet* cabinet = nullptr;
    std::vector<mscabd_file*> files;
};

// Only the callback table and path are set here. libmspack is first touched in open.
CabinetExtractor::CabinetExtractor(std::string cabinetNative) : state_(std::make_unique<State>()) {
    state_->sys.base = mspack_system{openFile, closeFile, readFile, writeFile, seekFile, tellFile,
                                     message,  allocate,  release,  copyBytes, nullptr};
    state_->sys.cabinet = std::move(cabinetNative);
}

// An open cabinet is closed before its decompressor is destroyed, and neither step runs if open
// never created a decompressor.
CabinetExtractor::~CabinetExtractor() {
    if (state_->decompressor != nullptr) {
        if (state_->cabinet != nullptr) {
            state_->decompressor->close(state_->decompressor, state_->cabinet);
        }
        mspack_destroy_cab_decompressor(state_->decompressor);
    }
}

int CabinetExtractor::open() {
    state_->decompressor = mspack_create_cab_decompressor(&state_->sys.base);
    if (state_->decompressor == nullptr) {
        return cabread::kOutOfMemory;
    }
    // Larger decompression buffers: fewer reads and writes per block.
    state_->decompressor->set_param(state_->decompressor, MSCABD_PARAM_DECOMPBUF, 65536);
    // The path given to libmspack is sys.cabinet itself, so openFile's comparison matches it.
    state_->cabinet = state_->decompressor->open(state_->decompressor, state_->sys.cabinet.c_str());
    if (state_->cabinet == nullptr) {
        return readerError(state_->decompressor->last_error(state_->decompressor), false);
    }
    for (mscabd_file* f = state_->cabinet->files; f != nullptr; f = f->next) {
        state_->files.push_back(f);
    }
    return 0;
}

int CabinetExtractor::extract(std::size_t index, platform::OutputFile& target) {
    // Extracting before a successful open, or past the last entry, reports kCorrupt.
    if (state_->cabinet == nullptr || index >= state_->files.size()) {
        return cabread::kCorrupt;
    }
    // The target is exposed only while this one extraction runs, and it is withdrawn afterwards
    // even if libmspack never opened it.
    state_->sys.pending = &target;
    const int rc = state_->decompressor->extract(state_->decompressor, state_->files[index], kOutputName);
    state_->sys.pending = nullptr;
    return readerError(rc, true);
}

} // namespace korekta::compress
