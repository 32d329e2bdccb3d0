#pragma once

// The data types and row states of the dataset XML format, and the rule by
// which column names become XML names.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <span>

namespace korekta::reg {

// Column data types, in the format's order. The file writes them without
// the "dt" prefix ("AnsiString").
enum class FieldType : std::uint8_t {
    dtUnknown,
    dtBoolean,
    dtSByte,
    dtInt16,
    dtInt32,
    dtInt64,
    dtByte,
    dtUInt16,
    dtUInt32,
    dtUInt64,
    dtSingle,
    dtDouble,
    dtExtended,
    dtCurrency,
    dtBCD,
    dtFmtBCD,
    dtDateTime,
    dtTime,
    dtDate,
    dtDateTimeStamp,
    dtTimeIntervalFull,
    dtTimeIntervalYM,
    dtTimeIntervalDS,
    dtAnsiString,
    dtWideString,
    dtByteString,
    dtBlob,
    dtMemo,
    dtWideMemo,
    dtXML,
    dtHBlob,
    dtHMemo,
    dtWideHMemo,
    dtHBFile,
    dtRowSetRef,
    dtCursorRef,
    dtRowRef,
    dtArrayRef,
    dtParentRowRef,
    dtGUID,
    dtObject,
};

// Row states, in the format's order; the file writes them without "rs".
enum class RowState : std::uint8_t {
    rsInitializing,
    rsDetached,
    rsInserted,
    rsDeleted,
    rsModified,
    rsUnchanged,
    rsEditing,
    rsCalculating,
    rsChecking,
    rsDestroying,
    rsForceWrite,
    rsImportingCurent,
    rsImportingOriginal,
    rsImportingProposed,
};

// How a column's value is kept in a row version element.
enum class Storage : std::uint8_t {
    Attribute, // an attribute named after the column
    ParentRef, // an attribute, read after the others (format 15 on)
    Element,   // a child element holding hexadecimal text in CDATA
    NotStored, // never written; always NULL after reading
};

Storage storageOf(FieldType type);

// Types whose values are checked against the column's "Size": the texts
// (characters) and byte strings (bytes).
bool hasSizeLimit(FieldType type);

// Member names without their two-letter prefix, in order.
std::span<const char* const> dataTypeNames();
std::span<const char* const> rowStateNames();

// Looks a member up without regard to letter case.
std::optional<FieldType> dataTypeFromName(QStringView name);
std::optional<RowState> rowStateFromName(QStringView name);
QString dataTypeName(FieldType type);
QString rowStateName(RowState state);

// The value of a hexadecimal digit of either case, -1 for anything else.
int hexDigitValue(char16_t c);

// Column name -> XML name: characters not allowed in an XML name become
// "_0xHHHH_".
QString encodeName(const QString& name);
// XML name -> column name: every "_0xHHHH_" group (lower-case x) becomes its
// character.
QString decodeName(const QString& name);

} // namespace korekta::reg
