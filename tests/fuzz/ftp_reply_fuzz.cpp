// libFuzzer target: the FTP reply reader. The first byte chooses the size of
// the pieces the rest arrives in and the text decoding; any input must end
// in replies or a raised error, never in a crash, a hang or unbounded memory.

#include "core/ftp/reply_reader.h"
#include "core/text/errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const qsizetype piece = (data[0] & 0x7f) + 1;
    const bool utf8 = (data[0] & 0x80) != 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    korekta::ftp::ReplyReader reader;
    try {
        for (qsizetype at = 0; at < length; at += piece) {
            reader.feed(bytes + at, std::min(piece, length - at));
            while (const auto reply = reader.next(utf8)) {
                if (reply->Code < 100 || reply->Code > 599 || reply->Text.isEmpty()) {
                    __builtin_trap(); // a reply always has a code and a first line
                }
            }
        }
        if (reader.hasPending()) {
            (void)korekta::ftp::escapedReplyText(reader.pendingText());
        }
    } catch (const korekta::Error&) {
        reader.clear();
    }
    return 0;
}
