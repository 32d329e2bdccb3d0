/*
 * Typed reads of property bags, the choice of a row's visible version, and name lookups of columns
 * and tables. Each bag getter returns its fallback both when the property is missing and when it
 * holds another PropValue alternative; the lookups are linear and fold ASCII letters only.
 */
#include "core/register/datastore.h"

namespace korekta::reg {

bool PropertyBag::boolean(const QString& name, bool fallback) const {
    const PropValue* v = find(name);
    // A value stored as another type is not converted: a "Locale" held as std::int32_t rather than
    // std::uint32_t makes locale() return 1024.
    return v != nullptr && std::holds_alternative<bool>(*v) ? std::get<bool>(*v) : fallback;
}

std::int32_t PropertyBag::integer(const QString& name, std::int32_t fallback) const {
    const PropValue* v = find(name);
    return v != nullptr && std::holds_alternative<std::int32_t>(*v) ? std::get<std::int32_t>(*v) : fallback;
}

std::uint32_t PropertyBag::longWord(const QString& name, std::uint32_t fallback) const {
    const PropValue* v = find(name);
    return v != nullptr && std::holds_alternative<std::uint32_t>(*v) ? std::get<std::uint32_t>(*v) : fallback;
}

QString PropertyBag::text(const QString& name) const {
    const PropValue* v = find(name);
    return v != nullptr && std::holds_alternative<QString>(*v) ? std::get<QString>(*v) : QString();
}

const RowVersion* TDatSRow::visibleVersion() const {
    const auto pick = [this](VersionSlot slot) { return versions[slot] ? &*versions[slot] : nullptr; };
    // Inserted and modified rows show Current, an edited row Proposed, a detached row Proposed
    // when it has one and Original otherwise, and every other state Original.
    switch (state) {
    case RowState::rsInserted:
    case RowState::rsModified:
        return pick(Current);
    case RowState::rsDetached:
        return versions[Proposed] ? pick(Proposed) : pick(Original);
    case RowState::rsEditing:
        return pick(Proposed);
    default:
        return pick(Original);
    }
}

int TDatSTable::columnIndex(QStringView name) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (asciiCaseEqual(columns[i].name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TDatSManager::tableIndex(QStringView name) const {
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (asciiCaseEqual(tables[i]->name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TDatSManager::clear() {
    // Relations refer to tables by index, so both lists are emptied together.
    tables.clear();
    relations.clear();
    journal.reset();
}

bool asciiCaseEqual(QStringView a, QStringView b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        // Only a to z are raised by 32 before comparing, so "Name" equals "NAME" while accented
        // letters must match exactly.
        if (x >= u'a' && x <= u'z') {
            x = char16_t(x - 32);
        }
        if (y >= u'a' && y <= u'z') {
            y = char16_t(y - 32);
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

} // namespace korekta::reg
