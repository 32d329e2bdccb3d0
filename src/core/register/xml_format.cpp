/*
 * Defines the tables the header declares: for each kind of object, a fixed array of PropSpec
 * entries giving the attribute name, its type, its default text and, where given, the range of
 * versions that read it; and arrays of names for flag sets, list item kinds and row version
 * elements. Each array is exposed through a span that covers all of its entries, so the reader
 * walks spans and never needs array sizes. The kind tables are positional: the reader casts an
 * index found in them to the matching enum in the header. Two functions map a format version to
 * the element names of row lists and rows.
 */
#include "core/register/xml_format.h"

#include "core/register/data_types.h"

namespace korekta::reg::format {
namespace {

// The members of the CheckTime enumeration; an attribute matches one of them without regard to
// case and is stored in the spelling given here.
constexpr const char* kCheckTimes[] = {"AtEditEnd", "AtColumnChange"};
// Shared by the delete, insert and update rules of a foreign key.
constexpr const char* kRules[] = {"Cascade", "Restrict", "Nullify"};
constexpr const char* kAcceptRejectRules[] = {"None", "Cascade"};
// Each name is read as its own Boolean attribute of a column element; a missing attribute reads as
// false.
constexpr const char* kColumnFlags[] = {"Searchable", "AllowNull", "FixedLen",   "BlobData", "ReadOnly",   "AutoInc",
                                        "ROWID",      "Default",   "RowVersion", "Internal", "Calculated", "Volatile",
                                        "Unnamed",    "Virtual",   "Base",       "Expr"};
// Read from the same column element right after columnFlags, into the same property bag.
constexpr const char* kOptionFlags[] = {"OAllowNull", "OUnique", "OReadOnly",        "OInUpdate",
                                        "OInWhere",   "OInKey",  "OAfterInsChanged", "OAfterUpdChanged"};
constexpr const char* kSortFlags[] = {"NoCase", "NullFirst", "DescNullLast", "Descending",
                                      "Unique", "Primary",   "NoSymbols"};

// A fifth initializer is the minimum version: CheckPrecision is read only from version 14 on, so
// an older file gets "False" even when it carries the attribute.
const PropSpec kManagerProps[] = {
    {"CaseSensitive", PropType::Boolean, "True"},
    {"EnforceConstraints", PropType::Boolean, "True"},
    {"Locale", PropType::LongWord, "1024"},
    {"UpdatesRegistry", PropType::Boolean, "False"},
    {"Round2Scale", PropType::Boolean, "False"},
    {"CheckPrecision", PropType::Boolean, "False", {}, 14},
    {"StrsTrim2Len", PropType::Boolean, "False", {}, 7},
    {"CheckNotNull", PropType::Boolean, "True"},
    {"CheckReadOnly", PropType::Boolean, "True", {}, 6},
};
// Read for every table, whether or not metadata is loaded.
const PropSpec kTableProps[] = {
    {"SourceName", PropType::Text, ""},
    {"SourceID", PropType::Integer, "0"},
};
// Read only when metadata is loaded; repeats several manager settings per table. InlineDataSize is
// read from version 12 on.
const PropSpec kTableMetaProps[] = {
    {"TabID", PropType::Integer, "-1"},
    {"CaseSensitive", PropType::Boolean, "True"},
    {"EnforceConstraints", PropType::Boolean, "True"},
    {"Locale", PropType::LongWord, "1024"},
    {"MinimumCapacity", PropType::Integer, "0"},
    {"Nested", PropType::Boolean, "False"},
    {"Round2Scale", PropType::Boolean, "False"},
    {"CheckPrecision", PropType::Boolean, "False", {}, 14},
    {"StrsTrim2Len", PropType::Boolean, "False", {}, 7},
    {"CheckNotNull", PropType::Boolean, "True"},
    {"CheckReadOnly", PropType::Boolean, "True", {}, 6},
    {"InlineDataSize", PropType::Integer, "1000", {}, 12},
};
// Both type properties take their members from dataTypeNames(); DataType falls back to "Unknown",
// while SourceDataType has no default and stays absent without its attribute.
const PropSpec kColumnProps[] = {
    {"SourceName", PropType::Text, ""},
    {"SourceID", PropType::Integer, "0"},
    {"DataType", PropType::Enumeration, "Unknown", dataTypeNames()},
    {"Precision", PropType::Integer, "0"},
    {"Scale", PropType::Integer, "0"},
    {"Size", PropType::Integer, "0"},
    {"AutoIncrementSeed", PropType::Integer, "1"},
    {"AutoIncrementStep", PropType::Integer, "1"},
    {"Expression", PropType::Text, ""},
    {"OriginTabName", PropType::Text, ""},
    {"OriginColName", PropType::Text, ""},
    {"SourceDataType", PropType::Enumeration, nullptr, dataTypeNames()},
    {"SourcePrecision", PropType::Integer, "0"},
    {"SourceScale", PropType::Integer, "0"},
    {"SourceSize", PropType::Integer, "0"},
    {"SourceGenerator", PropType::Text, ""},
};
// The sixth initializer is the maximum version: InlineDataSize is read here only up to version 11,
// and later files always get the default.
const PropSpec kColumnListProps[] = {{"InlineDataSize", PropType::Integer, "1000", {}, 0, 11}};
// Enforce is read on the constraint list only up to version 11; from version 12 on the table's
// EnforceConstraints is the one that waits.
const PropSpec kConstraintListProps[] = {{"Enforce", PropType::Boolean, "True", {}, 0, 11}};
// Common to every kind of constraint; the kind's own table is read after it into the same bag.
const PropSpec kConstraintProps[] = {
    {"Enforce", PropType::Boolean, "True"},
    {"Rely", PropType::Boolean, "True"},
    {"CheckTime", PropType::Enumeration, "AtEditEnd", kCheckTimes},
    {"Message", PropType::Text, ""},
};
const PropSpec kUniqueProps[] = {{"ColumnNames", PropType::Text, ""}};
// DeleteRule, InsertRule and UpdateRule use kRules; AcceptRejectRule has its own shorter set.
const PropSpec kForeignKeyProps[] = {
    {"ColumnNames", PropType::Text, ""},
    {"RelatedColumnNames", PropType::Text, ""},
    {"RelatedTableName", PropType::Text, ""},
    {"DeleteRule", PropType::Enumeration, "Cascade", kRules},
    {"InsertRule", PropType::Enumeration, "Cascade", kRules},
    {"UpdateRule", PropType::Enumeration, "Cascade", kRules},
    {"AcceptRejectRule", PropType::Enumeration, "Cascade", kAcceptRejectRules},
    {"FieldValueRequired", PropType::Boolean, "False"},
    {"ParentMessage", PropType::Text, ""},
};
const PropSpec kCheckProps[] = {{"Expression", PropType::Text, ""}};
const PropSpec kViewProps[] = {{"Active", PropType::Boolean, "False"}, {"SourceView", PropType::Text, ""}};
const PropSpec kMechProps[] = {{"Active", PropType::Boolean, "False"}, {"Locator", PropType::Boolean, "False"}};
const PropSpec kMechSortProps[] = {
    {"Expression", PropType::Text, ""},
    {"Columns", PropType::Text, ""},
    {"DescendingColumns", PropType::Text, ""},
    {"CaseInsensitiveColumns", PropType::Text, ""},
};
// Also read for detail and master mechanisms, before their own relation property.
const PropSpec kMechRangeProps[] = {
    {"BottomExclusive", PropType::Boolean, "False"},
    {"TopExclusive", PropType::Boolean, "False"},
    {"BottomColumnCount", PropType::Integer, "-1"},
    {"TopColumnCount", PropType::Integer, "-1"},
};
const PropSpec kMechFilterProps[] = {{"Expression", PropType::Text, ""}};
const PropSpec kMechDetailsProps[] = {{"ParentRelation", PropType::Text, ""}};
const PropSpec kMechMasterProps[] = {{"ChildRelation", PropType::Text, ""}};
const PropSpec kAggregateProps[] = {
    {"Active", PropType::Boolean, "False"},
    {"Expression", PropType::Text, ""},
    {"GroupingLevel", PropType::Integer, "0"},
};
const PropSpec kRelationProps[] = {
    {"ChildTable", PropType::Text, ""},        {"ChildKeyConstraint", PropType::Text, ""},
    {"ChildColumnNames", PropType::Text, ""},  {"Nested", PropType::Boolean, "False"},
    {"ParentTable", PropType::Text, ""},       {"ParentKeyConstraint", PropType::Text, ""},
    {"ParentColumnNames", PropType::Text, ""},
};
const PropSpec kJournalProps[] = {{"SavePoint", PropType::LongWord, "0"}};
// FDObjName is read only from version 8 on.
const PropSpec kRowErrorProps[] = {
    {"FDCode", PropType::Integer, "0"},
    {"Message", PropType::Text, ""},
    {"FDObjName", PropType::Text, "", {}, 8},
};

constexpr const char* kFilterFlags[] = {"NoCase", "Partial"};
// Must stay in ConstraintKind order: the reader casts the index found here to that enum.
constexpr const char* kConstraintKinds[] = {"UniqueConstraint", "ForeignKeyConstraint", "CheckConstraint"};
// Must stay in MechanismKind order, for the same cast.
constexpr const char* kMechanismKinds[] = {"MechSort",    "MechRowState", "MechRange",  "MechFilter", "MechError",
                                           "MechDetails", "MechChilds",   "MechMaster", "MechParent"};
// In RowErrorKind order; the reader stores the name found here as the error's kind.
constexpr const char* kRowErrorKinds[] = {"Exception", "DBEngineException", "PgNativeException"};
// Indexed by VersionSlot; the reader tries these elements in this order for each row.
constexpr const char* kVersionElements[] = {"Original", "Current", "Proposed"};

} // namespace

// Each span takes its array's full length, so adding an entry to an array needs no other change.
const Props managerProps = kManagerProps;
const Props tableProps = kTableProps;
const Props tableMetaProps = kTableMetaProps;
const Props columnProps = kColumnProps;
const Props columnListProps = kColumnListProps;
const Props constraintListProps = kConstraintListProps;
const Props constraintProps = kConstraintProps;
const Props uniqueProps = kUniqueProps;
const Props foreignKeyProps = kForeignKeyProps;
const Props checkProps = kCheckProps;
const Props viewProps = kViewProps;
const Props mechProps = kMechProps;
const Props mechSortProps = kMechSortProps;
const Props mechRangeProps = kMechRangeProps;
const Props mechFilterProps = kMechFilterProps;
const Props mechDetailsProps = kMechDetailsProps;
const Props mechMasterProps = kMechMasterProps;
const Props aggregateProps = kAggregateProps;
const Props relationProps = kRelationProps;
const Props journalProps = kJournalProps;
const Props rowErrorProps = kRowErrorProps;

const Names columnFlags = kColumnFlags;
const Names optionFlags = kOptionFlags;
const Names sortFlags = kSortFlags;
const Names filterFlags = kFilterFlags;
const Names constraintKinds = kConstraintKinds;
const Names mechanismKinds = kMechanismKinds;
const Names rowErrorKinds = kRowErrorKinds;
const Names versionElements = kVersionElements;

// For example, version 9 gives "TableRowList" and version 10 gives "RowList".
const char* rowListName(int version) {
    return version <= 9 ? "TableRowList" : "RowList";
}

const char* rowName(int version) {
    // Only versions 3 and 4 differ: version 2 or 5 gives "Row".
    return (version == 3 || version == 4) ? "DatSRow" : "Row";
}

} // namespace korekta::reg::format
