// libFuzzer target: the register reader and the table's view of what it read.
// Any input must end in a loaded store or a raised error, never in a crash,
// a hang or a sanitizer report.

#include "core/register/mem_table.h"
#include "core/register/xml_storage.h"
#include "core/text/errors.h"
#include "core/text/format_settings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool formats = [] {
        korekta::text::applyProcessFormats();
        return true;
    }();
    (void)formats;
    using namespace korekta::reg;
    TDatSManager store;
    try {
        TXMLStorage::LoadFromBytes(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)),
                                   QStringLiteral("fuzz.xml"), store);
    } catch (const korekta::Error&) {
        return 0;
    }
    const int shown = shownTableIndex(store);
    if (shown < 0) {
        return 0;
    }
    const TDatSTable& t = *store.tables[std::size_t(shown)];
    for (const TDatSRow& row : t.rows) {
        if (const RowVersion* v = row.visibleVersion()) {
            for (std::size_t i = 0; i < t.columns.size() && i < v->size(); ++i) {
                (void)valueToText(t.columns[i].dataType, (*v)[i]);
            }
        }
    }
    return 0;
}
