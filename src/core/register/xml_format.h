#pragma once

// The dataset XML format as data: the attributes each kind of object
// carries (name, type, default, the format versions that read it), the flag
// sets, the kinds a list may hold and the names that change with the version.
// The reader walks a document with these tables.

#include <cstdint>
#include <span>

namespace korekta::reg::format {

enum class PropType : std::uint8_t { Boolean, Integer, LongWord, Text, Enumeration };

struct PropSpec {
    const char* name;
    PropType type;
    const char* defaultText; // nullptr: no default, the property stays absent
    std::span<const char* const> members = {};
    int minVersion = 0;
    int maxVersion = 1000;

    bool readIn(int version) const { return version >= minVersion && version <= maxVersion; }
};

using Props = std::span<const PropSpec>;
using Names = std::span<const char* const>;

// The attributes of each kind of object.
extern const Props managerProps;
extern const Props tableProps;
extern const Props tableMetaProps;
extern const Props columnProps;
extern const Props columnListProps;
extern const Props constraintListProps;
extern const Props constraintProps;
extern const Props uniqueProps;
extern const Props foreignKeyProps;
extern const Props checkProps;
extern const Props viewProps;
extern const Props mechProps;
extern const Props mechSortProps;
extern const Props mechRangeProps;
extern const Props mechFilterProps;
extern const Props mechDetailsProps;
extern const Props mechMasterProps;
extern const Props aggregateProps;
extern const Props relationProps;
extern const Props journalProps;
extern const Props rowErrorProps;

// Flag sets: one Boolean attribute per member.
extern const Names columnFlags;
extern const Names optionFlags;
extern const Names sortFlags;
extern const Names filterFlags;

// The kinds a list may hold, in the order of their name tables.
enum class ConstraintKind : std::uint8_t { Unique, ForeignKey, Check };
enum class MechanismKind : std::uint8_t { Sort, RowState, Range, Filter, Error, Details, Childs, Master, Parent };
enum class RowErrorKind : std::uint8_t { Exception, DBEngineException, PgNativeException };
extern const Names constraintKinds;
extern const Names mechanismKinds;
extern const Names rowErrorKinds;

// The row version elements, in their order.
enum class VersionSlot : std::uint8_t { Original, Current, Proposed };
extern const Names versionElements;

// What changes with the format version.
inline constexpr int kCurrentVersion = 15;
// The row list: "TableRowList" up to version 9, "RowList" after it; version 9
// also takes "TableRowList_Updates".
const char* rowListName(int version);
inline bool takesUpdatesRowList(int version) {
    return version == 9;
}
// A row: "DatSRow" in versions 3 and 4, "Row" otherwise.
const char* rowName(int version);
// A journal's changes stand in a "Changes" element from version 11 on.
inline bool journalWrapsChanges(int version) {
    return version >= 11;
}
// A table's "EnforceConstraints" waits for the whole document from version
// 12 on; before, "ConstraintList" carries an "Enforce" that waits.
inline bool tableEnforceWaits(int version) {
    return version >= 12;
}
// "ParentRowRef" values are read from version 15 on.
inline bool readsParentRefs(int version) {
    return version >= 15;
}

} // namespace korekta::reg::format
