/*
 * Converts text to and from the platform code page, capping encoded text at kShortTextMaxLength
 * bytes.
 */
#include "util/short_text.h"

#include "platform/code_page.h"

#include <algorithm>
#include <string>

namespace korekta::util {

namespace cp = platform::codepage;

QByteArray toShortText(const QString& text) {
    const std::string bytes = cp::fromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
    // The cap counts encoded bytes, not characters; longer text is cut off.
    return QByteArray(bytes.data(), static_cast<qsizetype>(std::min<std::size_t>(bytes.size(), kShortTextMaxLength)));
}

QString fromShortText(const QByteArray& shortText) {
    const std::u16string units =
        cp::toUtf16(std::string_view(shortText.constData(), static_cast<std::size_t>(shortText.size())));
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

// Shows what text keeps after encoding and the length cap.
QString throughShortText(const QString& text) {
    return fromShortText(toShortText(text));
}

} // namespace korekta::util
