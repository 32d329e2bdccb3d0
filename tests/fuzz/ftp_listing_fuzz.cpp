// libFuzzer target: the listing reader for MLSD and LIST. The first byte
// chooses the form, the decoding and the size of the pieces; any input must
// end in entries or a raised error, never in a crash or a hang.

#include "core/ftp/ftp_listing.h"
#include "core/text/errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    using namespace korekta::ftp;
    const ListingForm form = (data[0] & 1) != 0 ? ListingForm::List : ListingForm::Mlsd;
    const bool utf8 = (data[0] & 2) != 0;
    const qsizetype piece = (data[0] >> 2) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    ListingBuilder builder(form, utf8);
    try {
        for (qsizetype at = 0; at < length; at += piece) {
            builder.feed(bytes + at, std::min(piece, length - at));
        }
        builder.finish();
        const QList<FtpListItem> items = builder.takeItems();
        if (!builder.error().isEmpty() && !items.isEmpty()) {
            __builtin_trap(); // an unreadable listing gives no entries
        }
    } catch (const korekta::Error&) {
    }
    return 0;
}
