#include "core/text/short_text.h"

#include "platform/code_page.h"

#include <string>

namespace korekta::text {

namespace cp = platform::codepage;

QByteArray toAnsi(const QString& text) {
    const std::string bytes = cp::fromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString fromAnsi(const QByteArray& bytes) {
    const std::u16string units =
        cp::toUtf16(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

QByteArray toShortText(const QString& text) {
    // No need to convert what is cut off anyway; a character takes at most two
    // code units (a surrogate pair), so twice the limit is always enough.
    return toAnsi(text.left(2 * kShortTextMaxLength)).left(kShortTextMaxLength);
}

QString fromShortText(const QByteArray& shortText) {
    return fromAnsi(shortText);
}

QString throughShortText(const QString& text) {
    return fromShortText(toShortText(text));
}

} // namespace korekta::text
