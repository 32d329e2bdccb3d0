#pragma once

// The in-memory data store that a dataset XML file is read into: the
// manager, its tables with columns and rows, constraints, views, relations
// and journals. Every attribute the file carries is kept in the objects'
// property bags; the ones the program works with are also typed fields.

#include "core/register/data_types.h"
#include "core/register/values.h"

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace korekta::reg {

// A scalar property as read from an attribute. Enumerations are kept as
// their canonical member name.
using PropValue = std::variant<bool, std::int32_t, std::uint32_t, QString>;

class PropertyBag {
public:
    void set(const QString& name, PropValue value) { values_.insert(name, std::move(value)); }
    bool contains(const QString& name) const { return values_.contains(name); }
    const PropValue* find(const QString& name) const {
        const auto it = values_.constFind(name);
        return it == values_.cend() ? nullptr : &*it;
    }
    bool boolean(const QString& name, bool fallback = false) const;
    std::int32_t integer(const QString& name, std::int32_t fallback = 0) const;
    std::uint32_t longWord(const QString& name, std::uint32_t fallback = 0) const;
    QString text(const QString& name) const;
    qsizetype size() const { return values_.size(); }

private:
    QHash<QString, PropValue> values_;
};

// Any object of the store: its kind (the element name), its name and its
// scalar properties.
struct DatSObject {
    QString kind;
    QString name;
    PropertyBag props;
};

struct TDatSColumn : DatSObject {
    FieldType dataType = FieldType::dtUnknown;
    std::int32_t size = 0;
    bool fixedLen = false;
    bool autoIncrement = false;
    std::int32_t autoIncrementStep = 1;
    QByteArray xmlName; // the encoded name, UTF-8, as attributes carry it
};

struct RowError {
    QString kind; // "Exception", "DBEngineException" or "PgNativeException"
    std::int32_t code = 0;
    QString message;
    QString objectName;
};

using RowVersion = std::vector<Value>; // one value per column

struct TDatSRow {
    enum VersionSlot { Original, Current, Proposed, kVersionSlots };

    std::uint32_t rowId = 4294967295u;
    RowState state = RowState::rsUnchanged;
    RowState priorState = RowState::rsDetached;
    std::array<std::optional<RowVersion>, kVersionSlots> versions;
    std::optional<RowError> error;
    bool pendingChange = false;
    std::uint32_t changeNumber = 4294967295u;

    // The version a reader of the table sees, by row state; nullptr when that
    // version is absent (every column NULL).
    const RowVersion* visibleVersion() const;
};

struct TDatSView : DatSObject {
    bool active = false;
    std::vector<DatSObject> mechanisms;
    std::vector<bool> mechanismActive;
    std::vector<DatSObject> aggregates;
    std::vector<bool> aggregateActive;
};

struct JournalChange {
    std::int32_t tableIndex = -1; // manager journal only
    std::uint32_t rowId = 0;
    std::uint32_t changeNumber = 4294967295u;
};

struct TDatSJournal {
    std::uint32_t savePoint = 0;
    std::vector<JournalChange> changes;
};

struct TDatSTable : DatSObject {
    std::vector<TDatSColumn> columns;
    std::vector<TDatSRow> rows;
    std::vector<DatSObject> constraints;
    std::vector<bool> constraintEnforced;
    std::vector<TDatSView> views;
    std::optional<TDatSJournal> journal;
    DatSObject columnList;     // "ColumnList" attributes
    DatSObject constraintList; // "ConstraintList" attributes

    bool enforceConstraints = false; // in effect
    bool bulkLoading = false;
    std::int64_t nextRowId = 0;
    std::vector<std::optional<std::int64_t>> autoIncrementCounters; // per column

    std::uint32_t locale() const { return props.longWord(QStringLiteral("Locale"), 1024); }
    bool strsTrim2Len() const { return props.boolean(QStringLiteral("StrsTrim2Len")); }
    std::int32_t sourceId() const { return props.integer(QStringLiteral("SourceID")); }
    // Index of the column named `name` (letter case ignored), or -1.
    int columnIndex(QStringView name) const;
};

struct TDatSRelation : DatSObject {
    int childTable = -1; // resolved by name once the whole document is read
    int parentTable = -1;
};

struct TDatSManager : DatSObject {
    std::vector<std::unique_ptr<TDatSTable>> tables;
    std::vector<TDatSRelation> relations;
    std::optional<TDatSJournal> journal;

    int tableIndex(QStringView name) const;
    void clear();
};

// Letter-case-blind comparison of the ASCII letters A to Z only.
bool asciiCaseEqual(QStringView a, QStringView b);

} // namespace korekta::reg
