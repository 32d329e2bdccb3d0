#pragma once

// TMemTable: the in-memory register table. It shows one table of a loaded
// dataset XML file, only its visible rows, and answers exact lookups.

#include "core/register/datastore.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace korekta::reg {

enum class StorageFormat { sfAuto, sfXML, sfBinary, sfJSON };

class TMemTable;

class TField {
public:
    const QString& FieldName() const;
    FieldType DataType() const;
    std::int32_t Size() const;
    bool IsNull() const;
    // The current row's value as text; NULL is the empty text.
    QString AsString() const;

private:
    friend class TMemTable;
    TField(const TMemTable* table, int column) : table_(table), column_(column) {}

    const TMemTable* table_;
    int column_;
};

class TMemTable {
public:
    explicit TMemTable(QString componentName = QStringLiteral("MTab_"));
    ~TMemTable();
    TMemTable(const TMemTable&) = delete;
    TMemTable& operator=(const TMemTable&) = delete;

    const QString& Name() const { return name_; }

    // Closes the table; lookups fail afterwards and the fields are gone.
    void Close();
    // Replaces the whole content by the file's. On success the table is open
    // on its first visible row; on failure it is closed and the error raised.
    void LoadFromFile(const QString& path, StorageFormat format = StorageFormat::sfXML);
    // Opens the table if it is closed and has a loaded table to show.
    void Open();
    bool Active() const { return active_; }

    // Finds the first visible row whose key fields (names separated by ";",
    // empty parts ignored) equal the key values exactly: one value for one
    // field, a list for several, each converted as if assigned to its field.
    // True makes that row current; false leaves the current row alone.
    bool Locate(const QString& keyFields, const QVariant& keyValues);

    // The field of that name, letter case ignored; raises "MTab_: Field 'x' not found".
    const TField& FieldByName(const QString& name) const;
    const std::vector<TField>& Fields() const { return fields_; }

    // Visible rows and the position of the current one among them (from 0; -1 when none).
    int RecordCount() const { return static_cast<int>(visibleRows_.size()); }
    int RecNo() const { return current_; }
    // Makes the visible row at `position` current.
    void MoveTo(int position);

    // The loaded store and the table shown (nullptr when closed).
    const TDatSManager* Store() const { return store_.get(); }
    const TDatSTable* ShownTable() const { return active_ ? table_ : nullptr; }

private:
    friend class TField;

    const Value* currentValue(int column) const;
    void checkActive() const;
    static bool isVisible(const TDatSRow& row);
    Value scratchValue(const TDatSColumn& column, const QVariant& key) const;

    QString name_;
    std::unique_ptr<TDatSManager> store_;
    TDatSTable* table_ = nullptr;
    bool active_ = false;
    std::vector<TField> fields_;
    std::vector<std::size_t> visibleRows_;
    int current_ = -1;

    // The key's column list, kept while the key field names stay the same.
    QString keyFieldsCache_;
    std::vector<int> keyColumnsCache_;

    // Exact lookups are answered from an index of each key field list: the
    // first visible row of every key value. Built on the first lookup after
    // a load; a key of a type compared with a tolerance is not indexed.
    struct LookupIndex {
        bool usable = false;
        QHash<QByteArray, int> firstRow;
    };
    QHash<QString, LookupIndex> indexes_;
    const LookupIndex& indexFor(const QString& keyFields, const std::vector<int>& columns);
};

// Index of the table a loaded store shows: the only one, or the first by
// "SourceID" (or position + 1000) among those that are no relation's child.
int shownTableIndex(const TDatSManager& store);

} // namespace korekta::reg
