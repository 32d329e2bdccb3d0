#pragma once

// The one check of the names an archive stores, for cabinets and ZIP files.

#include <QByteArrayView>

namespace korekta::compress {

// Whether a stored name (its bytes: every rule is about ASCII characters,
// which mean the same in every 8-bit code page and in UTF-8) may be written
// below the destination: not empty, not absolute ("\" or "/" first), no drive
// ("C:") or UNC prefix, no ".." part ("\" and "/" both separate parts), no
// control character.
inline bool isSafeArchiveName(QByteArrayView name) {
    if (name.isEmpty() || name.front() == '\\' || name.front() == '/' || (name.size() >= 2 && name[1] == ':')) {
        return false;
    }
    qsizetype from = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && (static_cast<unsigned char>(name[i]) < 0x20 || name[i] == 0x7F)) {
            return false;
        }
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            if (name.sliced(from, i - from) == QByteArrayView("..")) {
                return false;
            }
            from = i + 1;
        }
    }
    return true;
}

} // namespace korekta::compress
