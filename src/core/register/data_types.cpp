/*
 * Maps the dataset format's data-type and row-state names to their enumerators and back, tells how
 * each type's value is stored and whether it is size-checked, and escapes column names into XML
 * names and back. Each name table is indexed by enumerator value, so a name lookup returns a table
 * position cast to the enum, and a static_assert ties each table's length to its enum's last
 * member.
 */
#include "core/register/data_types.h"

#include <array>

namespace korekta::reg {
namespace {

// Position i holds the name of the FieldType whose value is i; inserting or moving an entry shifts
// every name after it onto the wrong enumerator.
constexpr std::array<const char*, 41> kDataTypeNames = {
    "Unknown",        "Boolean",        "SByte",
    "Int16",          "Int32",          "Int64",
    "Byte",           "UInt16",         "UInt32",
    "UInt64",         "Single",         "Double",
    "Extended",       "Currency",       "BCD",
    "FmtBCD",         "DateTime",       "Time",
    "Date",           "DateTimeStamp",  "TimeIntervalFull",
    "TimeIntervalYM", "TimeIntervalDS", "AnsiString",
    "WideString",     "ByteString",     "Blob",
    "Memo",           "WideMemo",       "XML",
    "HBlob",          "HMemo",          "WideHMemo",
    "HBFile",         "RowSetRef",      "CursorRef",
    "RowRef",         "ArrayRef",       "ParentRowRef",
    "GUID",           "Object",
};
static_assert(kDataTypeNames.size() == std::size_t(FieldType::dtObject) + 1);

constexpr std::array<const char*, 14> kRowStateNames = {
    "Initializing", "Detached", "Inserted",   "Deleted",    "Modified",        "Unchanged",         "Editing",
    "Calculating",  "Checking", "Destroying", "ForceWrite", "ImportingCurent", "ImportingOriginal", "ImportingProposed",
};
static_assert(kRowStateNames.size() == std::size_t(RowState::rsImportingProposed) + 1);

// Linear scan with Qt's case-insensitive comparison that returns the first matching position, so
// "int32" gives 4, and nullopt when no name matches.
std::optional<int> indexOf(std::span<const char* const> names, QStringView name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// Characters allowed first in an XML name here are only the colon, underscore and ASCII letters;
// isNameChar adds hyphen, dot and digits for later positions, and everything else, any non-ASCII
// character included, gets escaped.
bool isNameStart(char16_t c) {
    return c == u':' || c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool isNameChar(char16_t c) {
    return isNameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9');
}

} // namespace

int hexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// Large and byte-string types go to child elements, the parent reference gets its own attribute
// slot, and the reference and object types are never written. Every other type, including the
// numbers, dates, texts and GUID, is an attribute.
Storage storageOf(FieldType type) {
    using enum FieldType;
    switch (type) {
    case dtByteString:
    case dtBlob:
    case dtMemo:
    case dtWideMemo:
    case dtXML:
    case dtHBlob:
    case dtHMemo:
    case dtWideHMemo:
    case dtHBFile:
        return Storage::Element;
    case dtParentRowRef:
        return Storage::ParentRef;
    case dtUnknown:
    case dtRowSetRef:
    case dtCursorRef:
    case dtRowRef:
    case dtArrayRef:
    case dtObject:
        return Storage::NotStored;
    default:
        return Storage::Attribute;
    }
}

bool hasSizeLimit(FieldType type) {
    return type == FieldType::dtAnsiString || type == FieldType::dtWideString || type == FieldType::dtByteString;
}

std::span<const char* const> dataTypeNames() {
    return kDataTypeNames;
}
std::span<const char* const> rowStateNames() {
    return kRowStateNames;
}

std::optional<FieldType> dataTypeFromName(QStringView name) {
    if (const auto i = indexOf(kDataTypeNames, name)) {
        return static_cast<FieldType>(*i);
    }
    return std::nullopt;
}

std::optional<RowState> rowStateFromName(QStringView name) {
    if (const auto i = indexOf(kRowStateNames, name)) {
        return static_cast<RowState>(*i);
    }
    return std::nullopt;
}

// Indexes the table directly by enumerator value; the static_assert makes each declared member a
// valid index.
QString dataTypeName(FieldType type) {
    return QLatin1String(kDataTypeNames[std::size_t(type)]);
}
QString rowStateName(RowState state) {
    return QLatin1String(kRowStateNames[std::size_t(state)]);
}

QString encodeName(const QString& name) {
    QString out;
    out.reserve(name.size());
    // Works on UTF-16 units, so a character outside the BMP becomes two groups, one per surrogate.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (i == 0 ? isNameStart(c) : isNameChar(c)) {
            out += QChar(c);
        } else {
            // The unit's hex value, upper-case and padded to four digits: a leading "1" (0x31)
            // gives "_0x0031_", and a space gives "_0x0020_".
            out += QLatin1String("_0x") + QString::number(int(c), 16).toUpper().rightJustified(4, QLatin1Char('0')) +
                   QLatin1Char('_');
        }
    }
    return out;
}

QString decodeName(const QString& name) {
    if (!name.contains(QLatin1String("_0x"))) {
        return name;
    }
    QString out;
    out.reserve(name.size());
    qsizetype i = 0;
    while (i < name.size()) {
        // A group needs eight units: "_0x", four hex digits of either case and a closing
        // underscore.
        if (i + 8 <= name.size() && name[i] == u'_' && name[i + 1] == u'0' && name[i + 2] == u'x' &&
            name[i + 7] == u'_') {
            int code = 0;
            bool ok = true;
            for (int k = 3; k < 7 && ok; ++k) {
                const int h = hexDigitValue(name[i + k].unicode());
                ok = h >= 0;
                code = code * 16 + h;
            }
            // When a digit is not hex the group is not decoded: only the underscore is copied and
            // the scan moves on by one unit, so "_0xZZ31_" stays as written.
            if (ok) {
                out += QChar(char16_t(code));
                i += 8;
                continue;
            }
        }
        out += name[i];
        ++i;
    }
    return out;
}

} // namespace korekta::reg
