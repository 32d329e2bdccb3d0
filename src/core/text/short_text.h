#pragma once

// Short texts: 8-bit texts of at most 255 characters in the ANSI code page,
// through which a few routines pass their results.

#include <QByteArray>
#include <QString>

namespace korekta::text {

inline constexpr int kShortTextMaxLength = 255;

// The whole text in the ANSI code page and back, without a length limit.
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

// Converts to the code page (unrepresentable characters become '?') and cuts
// the result after 255 characters.
QByteArray toShortText(const QString& text);

QString fromShortText(const QByteArray& shortText);

// The round trip: what a text looks like after passing through a short text.
QString throughShortText(const QString& text);

} // namespace korekta::text
