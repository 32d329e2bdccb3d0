/*
 * Implements an in-memory view over one table of a loaded data store. LoadFromFile fills a
 * TDatSManager from XML and shownTableIndex picks the table to show. Open then builds one TField
 * per column and the list of visible rows; current_ is a position in that list, not an index into
 * the table's rows. A TField reads through its owning TMemTable, so it always sees whichever row
 * is current. Locate resolves the key field names once, converts the key values to column form,
 * and answers either from a per-key-list hash index or by a linear scan, using the same equality
 * test for both.
 */
#include "core/register/mem_table.h"

#include "core/register/datastore_error.h"
#include "core/register/xml_storage.h"
#include "core/text/format_settings.h"
#include "core/text/short_text.h"

#include <QStringList>
#include <cmath>
#include <cstring>
#include <limits>

namespace korekta::reg {
namespace {

// Strips only spaces, not tabs. It is used for the padded values of fixed-length columns.
QByteArray withoutTrailingBlanks(QByteArray b) {
    while (!b.isEmpty() && b.back() == ' ') {
        b.chop(1);
    }
    return b;
}

QString withoutTrailingBlanks(QString s) {
    while (!s.isEmpty() && s.back() == u' ') {
        s.chop(1);
    }
    return s;
}

// Stands in for every cell of a row that has no visible version, so such a row compares and
// indexes as if all its cells were null.
const Value kNullValue;

// Appends an exact, type-tagged form of a value to an index key; false for
// values that are compared with a tolerance or by text.
bool appendIndexKey(QByteArray& key, const Value& value) {
    // Each numeric part is a one-byte type tag followed by eight raw bytes in host byte order. The
    // tag keeps an int 1 and an unsigned 1 from producing the same key.
    const auto number = [&key](char tag, std::uint64_t bits) {
        key.append(tag);
        key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
    };
    if (isNull(value)) {
        key.append('N');
        return true;
    }
    if (const auto* bytes = std::get_if<QByteArray>(&value)) {
        // The length prefix keeps multi-column keys unambiguous: "ab" then "c" and "a" then "bc"
        // produce different bytes.
        number('B', std::uint64_t(bytes->size()));
        key.append(*bytes);
        return true;
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        number('S', std::uint64_t(text->size()));
        // Text is appended as raw UTF-16 code units, two bytes each. Only identical code units
        // give equal keys, with no case folding.
        key.append(reinterpret_cast<const char*>(text->constData()), text->size() * 2);
        return true;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        number('I', std::uint64_t(*i));
        return true;
    }
    if (const auto* u = std::get_if<std::uint64_t>(&value)) {
        number('U', *u);
        return true;
    }
    if (const auto* b = std::get_if<bool>(&value)) {
        number('b', *b ? 1 : 0);
        return true;
    }
    // Doubles, dates, currencies and every other alternative land here. One such value makes the
    // whole key list unindexable.
    return false;
}

bool valuesEqual(FieldType type, const Value& a, const Value& b) {
    // Single-byte text, the register's own columns, is compared without the
    // variant's general dispatch: every refresh scans the whole table.
    if (const auto* x = std::get_if<QByteArray>(&a)) {
        // A byte array equals only another byte array with the same length and bytes; a null or
        // text value on the other side is unequal.
        const auto* y = std::get_if<QByteArray>(&b);
        return y != nullptr && x->size() == y->size() &&
               std::memcmp(x->constData(), y->constData(), std::size_t(x->size())) == 0;
    }
    if (isNull(a) || isNull(b)) {
        return isNull(a) && isNull(b);
    }
    if (const auto* x = std::get_if<double>(&a)) {
        const auto* y = std::get_if<double>(&b);
        // Single columns hold a float widened to double, so they get the looser 1e-5 absolute
        // tolerance. For example, 0.1 and 0.100004 match in a dtSingle column but not in a
        // dtDouble one.
        const double tolerance = type == FieldType::dtSingle ? 1e-5 : 1e-13;
        return y != nullptr && std::fabs(*x - *y) <= tolerance;
    }
    // The variant's own == also requires both sides to hold the same alternative.
    return a == b;
}

} // namespace

// --- TField -------------------------------------------------------------------

const QString& TField::FieldName() const {
    // Column metadata is read live through table_, so a TField is meaningful only while that table
    // stays loaded.
    return table_->table_->columns[std::size_t(column_)].name;
}
FieldType TField::DataType() const {
    return table_->table_->columns[std::size_t(column_)].dataType;
}
std::int32_t TField::Size() const {
    return table_->table_->columns[std::size_t(column_)].size;
}

bool TField::IsNull() const {
    const Value* v = table_->currentValue(column_);
    return v == nullptr || isNull(*v);
}

QString TField::AsString() const {
    const Value* v = table_->currentValue(column_);
    if (v == nullptr || isNull(*v)) {
        return QString();
    }
    const TDatSColumn& c = table_->table_->columns[std::size_t(column_)];
    if (const auto* bytes = std::get_if<QByteArray>(v)) {
        QByteArray b = *bytes;
        if (c.dataType == FieldType::dtAnsiString) {
            // Ansi text is cut at the first NUL byte before trimming, so anything after the NUL
            // never appears.
            const qsizetype nul = b.indexOf('\0');
            if (nul >= 0) {
                b.truncate(nul);
            }
        }
        // Fixed-length columns lose their trailing spaces: "AB  " in a fixed column reads as "AB".
        return text::fromAnsi(c.fixedLen ? withoutTrailingBlanks(b) : b);
    }
    if (const auto* text = std::get_if<QString>(v)) {
        return c.fixedLen ? withoutTrailingBlanks(*text) : *text;
    }
    return valueToText(c.dataType, *v);
}

// --- TMemTable ----------------------------------------------------------------

TMemTable::TMemTable(QString componentName) : name_(std::move(componentName)) {}
TMemTable::~TMemTable() = default;

// store_ and table_ are kept, so Open can reopen the same data. Indexes and key caches are dropped
// because their row positions belong to the old visible list.
void TMemTable::Close() {
    active_ = false;
    indexes_.clear();
    fields_.clear();
    visibleRows_.clear();
    current_ = -1;
    keyFieldsCache_.clear();
    keyColumnsCache_.clear();
}

void TMemTable::LoadFromFile(const QString& path, StorageFormat format) {
    Close();
    // table_ points into the old store, which the assignment on the next line destroys, so it is
    // cleared first.
    table_ = nullptr;
    store_ = std::make_unique<TDatSManager>();
    // The format is checked only after Close and the store reset, so an unsupported format leaves
    // the table closed with an empty store.
    if (format != StorageFormat::sfXML && format != StorageFormat::sfAuto) {
        throw Error(QStringLiteral("%1: Storage format is not supported").arg(name_));
    }
    TXMLStorage::LoadFromFile(path, *store_);
    const int shown = shownTableIndex(*store_);
    // When no table qualifies, table_ stays null and Open does nothing, leaving the table closed
    // without raising an error.
    table_ = shown >= 0 ? store_->tables[std::size_t(shown)].get() : nullptr;
    // Pending changes of the table's journal stay marked on its rows.
    Open();
}

void TMemTable::Open() {
    if (active_ || table_ == nullptr) {
        return;
    }
    fields_.clear();
    for (std::size_t i = 0; i < table_->columns.size(); ++i) {
        // Each TField keeps this pointer, which is one reason TMemTable cannot be copied.
        fields_.push_back(TField(this, static_cast<int>(i)));
    }
    visibleRows_.clear();
    for (std::size_t i = 0; i < table_->rows.size(); ++i) {
        // visibleRows_ holds indexes into table_->rows, in table order. Rows in any state other
        // than the three listed are skipped.
        if (isVisible(table_->rows[i])) {
            visibleRows_.push_back(i);
        }
    }
    current_ = visibleRows_.empty() ? -1 : 0;
    active_ = true;
}

bool TMemTable::isVisible(const TDatSRow& row) {
    return row.state == RowState::rsUnchanged || row.state == RowState::rsInserted || row.state == RowState::rsModified;
}

void TMemTable::checkActive() const {
    if (!active_) {
        throw Error(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(name_));
    }
}

void TMemTable::MoveTo(int position) {
    checkActive();
    // A position outside the visible rows is ignored, and the current row stays as it was.
    if (position >= 0 && position < RecordCount()) {
        current_ = position;
    }
}

const Value* TMemTable::currentValue(int column) const {
    if (!active_ || current_ < 0) {
        return nullptr;
    }
    const RowVersion* v = table_->rows[visibleRows_[std::size_t(current_)]].visibleVersion();
    return v == nullptr ? nullptr : &(*v)[std::size_t(column)];
}

const TField& TMemTable::FieldByName(const QString& name) const {
    // Both sides are lowercased, so "IP" finds "ip". If two columns differ only in case, the first
    // in column order wins.
    const QString wanted = name.toLower();
    for (const TField& f : fields_) {
        if (f.FieldName().toLower() == wanted) {
            return f;
        }
    }
    throw Error(QStringLiteral("%1: Field '%2' not found").arg(name_, name));
}

Value TMemTable::scratchValue(const TDatSColumn& c, const QVariant& key) const {
    // A missing key value arrives as an invalid QVariant and becomes null, which matches only null
    // cells.
    if (!key.isValid()) {
        return std::monostate{};
    }
    // A bool key is taken directly for Boolean columns. Every other key goes through its text, so
    // the text "True" also works.
    if (c.dataType == FieldType::dtBoolean && key.typeId() == QMetaType::Bool) {
        return key.toBool();
    }
    const QString text = key.toString();
    const auto cut = [&c](auto value) {
        // Text longer than a sized column is truncated first: with size 3, the key "ABCDE" looks
        // up "ABC".
        if (c.size > 0 && value.size() > c.size) {
            value.truncate(c.size);
        }
        return c.fixedLen ? withoutTrailingBlanks(value) : value;
    };
    switch (c.dataType) {
    case FieldType::dtAnsiString:
        return cut(text::toAnsi(text));
    case FieldType::dtWideString:
        return cut(text);
    default:
        // valueFromText throws ConvertError for text the column's type does not accept, so Locate
        // raises in that case rather than returning false.
        return valueFromText(c.dataType, text);
    }
}

bool TMemTable::Locate(const QString& keyFields, const QVariant& keyValues) {
    checkActive();
    // The column list is recomputed only when the key field names change. It is assigned only
    // after every name resolves, so a throw leaves the old cache in place.
    if (keyFields != keyFieldsCache_ || keyColumnsCache_.empty()) {
        std::vector<int> columns;
        for (const QString& part : keyFields.split(QLatin1Char(';'))) {
            const QString name = part.trimmed();
            if (name.isEmpty()) {
                continue; // "ip;" names one field
            }
            const int index = table_->columnIndex(name);
            if (index < 0) {
                throw dserr::columnNotFound(name);
            }
            columns.push_back(index);
        }
        if (columns.empty()) {
            throw dserr::columnNotFound(keyFields);
        }
        keyFieldsCache_ = keyFields;
        keyColumnsCache_ = std::move(columns);
    }
    // Only a variant list or a string list spreads over several fields. Any other value becomes
    // the value of the first field.
    const bool isArray = keyValues.typeId() == QMetaType::QVariantList || keyValues.typeId() == QMetaType::QStringList;
    const QVariantList list = isArray ? keyValues.toList() : QVariantList{keyValues};
    std::vector<Value> scratch;
    scratch.reserve(keyColumnsCache_.size());
    for (std::size_t i = 0; i < keyColumnsCache_.size(); ++i) {
        // With fewer values than fields, the remaining keys are null. Extra values are ignored.
        const QVariant key = i < std::size_t(list.size()) ? list[qsizetype(i)] : QVariant();
        scratch.push_back(scratchValue(table_->columns[std::size_t(keyColumnsCache_[i])], key));
    }
    // The one test of a match, for the index's candidate and for the scan alike.
    const auto matches = [&](std::size_t pos) {
        const RowVersion* v = table_->rows[visibleRows_[pos]].visibleVersion();
        for (std::size_t k = 0; k < scratch.size(); ++k) {
            const auto column = std::size_t(keyColumnsCache_[k]);
            if (!valuesEqual(table_->columns[column].dataType, v == nullptr ? kNullValue : (*v)[column], scratch[k])) {
                return false;
            }
        }
        return true;
    };
    // Indexes are cached by the exact keyFields string, so "a;b" and "a; b" build separate
    // indexes.
    const LookupIndex& index = indexFor(keyFields, keyColumnsCache_);
    QByteArray key;
    bool keyable = index.usable;
    // A key is built only when the index is usable and every key value has an exact byte form.
    // Otherwise, for example with a double key, Locate falls back to the scan below.
    for (std::size_t k = 0; k < scratch.size() && keyable; ++k) {
        keyable = appendIndexKey(key, scratch[k]);
    }
    if (keyable) {
        // Equal index keys are equal values: the candidate is the first match.
        const auto it = index.firstRow.constFind(key);
        // Every visible row's key is in the index, so an absent key means no row matches. The
        // stored first row is still re-checked with matches().
        if (it == index.firstRow.cend() || !matches(std::size_t(*it))) {
            return false;
        }
        current_ = *it;
        return true;
    }
    // The scan runs in visible order, so it finds the same first match the index would.
    for (std::size_t pos = 0; pos < visibleRows_.size(); ++pos) {
        if (matches(pos)) {
            current_ = static_cast<int>(pos);
            return true;
        }
    }
    return false;
}

const TMemTable::LookupIndex& TMemTable::indexFor(const QString& keyFields, const std::vector<int>& columns) {
    const auto it = indexes_.constFind(keyFields);
    if (it != indexes_.cend()) {
        return *it;
    }
    LookupIndex index;
    index.usable = true;
    // Building stops at the first cell that has no exact key form. The index is then marked
    // unusable and emptied, so every Locate on that key list scans, until Close drops the cache.
    for (std::size_t pos = 0; pos < visibleRows_.size() && index.usable; ++pos) {
        const RowVersion* v = table_->rows[visibleRows_[pos]].visibleVersion();
        QByteArray key;
        for (std::size_t k = 0; k < columns.size() && index.usable; ++k) {
            index.usable = appendIndexKey(key, v == nullptr ? kNullValue : (*v)[std::size_t(columns[k])]);
        }
        // Keeping only the first insert maps each key to its earliest visible position.
        if (index.usable && !index.firstRow.contains(key)) {
            index.firstRow.insert(key, static_cast<int>(pos));
        }
    }
    if (!index.usable) {
        index.firstRow.clear();
    }
    return *indexes_.insert(keyFields, std::move(index));
}

int shownTableIndex(const TDatSManager& store) {
    int best = -1;
    long long bestKey = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < store.tables.size(); ++i) {
        bool isChild = false;
        for (const TDatSRelation& r : store.relations) {
            isChild = isChild || r.childTable == static_cast<int>(i);
        }
        // Child tables are skipped only when the store holds more than one table; a sole table is
        // shown even if it is a child.
        if (isChild && store.tables.size() > 1) {
            continue;
        }
        const int sourceId = store.tables[i]->sourceId();
        // Tables without a positive source id rank after any that have one, ordered by position.
        // For example, ids {0, 5, 3} give keys {1000, 5, 3}, so index 2 is chosen; the strict <
        // keeps the earlier table on a tie.
        const long long key = sourceId > 0 ? sourceId : static_cast<long long>(i) + 1000;
        if (key < bestKey) {
            bestKey = key;
            best = static_cast<int>(i);
        }
    }
    // The result is -1 when the store has no tables, or when there are several and every one is
    // some relation's child.
    return best;
}

} // namespace korekta::reg
