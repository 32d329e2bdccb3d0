/*
 * Loads a dataset manager from a parsed XML document by walking the tree in one fixed order:
 * manager, tables (each with columns, constraints, views, rows and an optional journal),
 * relations, then a manager-level journal. Reader keeps a stack of frames, one per entered
 * element, each remembering the child finished last, so every step asks only for the next non-text
 * sibling and any unexpected element fails at once. Attributes are read through the PropSpec
 * tables of the format, with defaults and version ranges applied by readProps. Settings that must
 * wait for the whole document are queued as PendingSetting entries and applied in one pass after
 * the manager element is left.
 */
#include "core/register/xml_storage.h"

#include "core/register/datastore_error.h"
#include "core/register/xml_document.h"
#include "core/register/xml_format.h"

#include <QSet>

namespace korekta::reg {
namespace {

using xml::Node;
using xml::NodeKind;
using namespace format;

// --- names -----------------------------------------------------------------------

bool asciiCaseEqualBytes(QByteArrayView a, const char* b) {
    // Compares byte by byte, folding only ASCII lowercase letters to uppercase, and stops at the
    // end of either string.
    qsizetype i = 0;
    for (; i < a.size() && b[i] != 0; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = char(x - 32);
        }
        if (y >= 'a' && y <= 'z') {
            y = char(y - 32);
        }
        if (x != y) {
            return false;
        }
    }
    // Both must end together: "Row" against "Rows" fails here, since b still has a character left.
    return i == a.size() && b[i] == 0;
}

// An element's name as written (prefix included), decoded.
QString decodedName(const Node& n) {
    // The raw name is taken as UTF-8 before decoding.
    return decodeName(QString::fromUtf8(n.name()));
}

// The element's name, decoded, equals `expected` without regard to ASCII
// case; a namespace prefix is part of the name.
bool elementNamed(const Node& n, const char* expected) {
    if (!n.isElement()) {
        return false;
    }
    const QByteArray name = n.name();
    // A name without "_0x" is compared as bytes, skipping the decode and the conversions to
    // QString.
    if (!name.contains("_0x")) {
        return asciiCaseEqualBytes(name, expected);
    }
    return asciiCaseEqual(decodeName(QString::fromUtf8(name)), QString::fromLatin1(expected));
}

std::optional<QString> attribute(const Node& n, const char* name) {
    // The name as written is looked up, so a prefixed attribute needs its prefix in `name`.
    if (const auto a = n.attribute(QByteArrayView(name))) {
        return a->text();
    }
    return std::nullopt;
}

Error invalidEnumeration(const char* property, const QString& text) {
    // For example, DeleteRule="Drop" gives "'Drop' is not a valid DeleteRule value".
    return Error(QStringLiteral("'%1' is not a valid %2 value").arg(text, QLatin1String(property)));
}

// The kind among `kinds` that a list item names, or error 715.
std::size_t kindIndex(const QString& kind, Names kinds) {
    // Matching ignores case, so "uniqueconstraint" selects index 0 of constraintKinds.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (asciiCaseEqual(kind, QString::fromLatin1(kinds[i]))) {
            return i;
        }
    }
    throw dserr::classNotRegistered(kind);
}

void requireKind(const QString& kind, const char* only) {
    // For lists that hold a single kind: any other element name is refused the same way kindIndex
    // refuses an unknown one.
    if (!asciiCaseEqual(kind, QString::fromLatin1(only))) {
        throw dserr::classNotRegistered(kind);
    }
}

// Keeps the names of one list unique without regard to letter case and
// numbers the unnamed objects.
class NameList {
public:
    // A given name is taken as it is; otherwise the kind is numbered from the count of unnamed
    // objects so far: "Column", "Column_1", "Column_2".
    QString assign(const std::optional<QString>& given, const QString& kind) {
        QString name;
        if (given) {
            name = *given;
        } else {
            name = unnamed_ == 0 ? kind : kind + QLatin1Char('_') + QString::number(unnamed_);
            ++unnamed_;
        }
        // Uniqueness is kept on the lowercased name, so "ID" and "id" clash, as does a given
        // "Column_1" with a generated one.
        const QString key = name.toLower();
        if (seen_.contains(key)) {
            throw dserr::nameDuplicated(name);
        }
        seen_.insert(key);
        return name;
    }

private:
    QSet<QString> seen_;
    int unnamed_ = 0;
};

// --- properties ------------------------------------------------------------------

void readProps(const Node& n, int version, PropertyBag& bag, Props specs) {
    // A property outside its version range is read as absent, so it takes its default just like a
    // missing attribute.
    for (const PropSpec& s : specs) {
        const QString name = QLatin1String(s.name);
        std::optional<QString> text = s.readIn(version) ? attribute(n, s.name) : std::nullopt;
        if (!text) {
            // No default: the bag gets no entry at all for this property.
            if (s.defaultText == nullptr) {
                continue;
            }
            text = QString::fromLatin1(s.defaultText);
        }
        switch (s.type) {
        case PropType::Boolean:
            bag.set(name, parseBoolean(*text));
            break;
        case PropType::Integer:
            bag.set(name, parseInteger(*text));
            break;
        case PropType::LongWord:
            bag.set(name, parseLongWord(*text));
            break;
        case PropType::Text:
            bag.set(name, *text);
            break;
        case PropType::Enumeration: {
            // The attribute matches a member without regard to case, and the bag stores the
            // table's spelling: "cascade" is stored as "Cascade".
            const auto member = std::find_if(s.members.begin(), s.members.end(), [&](const char* m) {
                return text->compare(QLatin1String(m), Qt::CaseInsensitive) == 0;
            });
            if (member == s.members.end()) {
                throw invalidEnumeration(s.name, *text);
            }
            bag.set(name, QString::fromLatin1(*member));
            break;
        }
        }
    }
}

void readFlags(const Node& n, PropertyBag& bag, Names flags) {
    // Every flag gets an entry, false when the attribute is absent, so later lookups find all of
    // them.
    for (const char* flag : flags) {
        const auto text = attribute(n, flag);
        bag.set(QLatin1String(flag), text ? parseBoolean(*text) : false);
    }
}

// --- settings that wait for the whole document ----------------------------------

// One setting met during the walk that takes effect once the manager has
// been read completely; all are applied in one finishing pass, in the order
// they were met.
struct PendingSetting {
    // Each kind names which of the other fields it uses when applied.
    enum class Kind : std::uint8_t {
        TableEnforcement,       // the table's constraints are enforced
        ConstraintListEnforced, // every constraint of the table (before version 12)
        ConstraintEnforced,     // one constraint
        ViewActive,
        MechanismActive,
        AggregateActive,
        RelationTables, // the relation's tables resolved by name
    };
    Kind kind;
    TDatSTable* table = nullptr;
    std::size_t index = 0; // constraint, view or relation
    std::size_t item = 0;  // mechanism or aggregate of the view
};

void applySetting(TDatSManager& store, const PendingSetting& s) {
    using K = PendingSetting::Kind;
    switch (s.kind) {
    case K::TableEnforcement:
        s.table->enforceConstraints = true;
        break;
    case K::ConstraintListEnforced:
        // Runs after the whole manager is read, so it covers every constraint the table has by
        // then, not only those read before the list's Enforce was met.
        s.table->constraintEnforced.assign(s.table->constraints.size(), true);
        break;
    case K::ConstraintEnforced:
        // The constraint's flag was pushed as false when it was read; only the queued setting
        // turns it on.
        s.table->constraintEnforced[s.index] = true;
        break;
    case K::ViewActive:
        s.table->views[s.index].active = true;
        break;
    case K::MechanismActive:
        s.table->views[s.index].mechanismActive[s.item] = true;
        break;
    case K::AggregateActive:
        s.table->views[s.index].aggregateActive[s.item] = true;
        break;
    case K::RelationTables: {
        // Relations are read after all tables, and this runs after the whole document, so every
        // table name can be resolved here.
        TDatSRelation& r = store.relations[s.index];
        r.childTable = store.tableIndex(r.props.text(QStringLiteral("ChildTable")));
        r.parentTable = store.tableIndex(r.props.text(QStringLiteral("ParentTable")));
        break;
    }
    }
}

// --- the walk --------------------------------------------------------------------

// Walks the document object by object in the format's fixed order. It keeps
// the current element and the child of it finished last; it never searches.
class Reader {
public:
    Reader(TDatSManager& store, StoreItems items) : store_(store), items_(items) {}

    // The top frame stands for the document itself; leaving the root's frame sets its
    // lastFinished.
    void run(const xml::Document& doc) {
        const Node root = doc.root();
        stack_.push_back({doc.top(), Node()});
        // With an FDBS wrapper, the Version attribute chooses the format version and the manager
        // must be its first element child; without the wrapper the root itself must be the
        // manager, and the version stays kCurrentVersion.
        if (root && elementNamed(root, "FDBS")) {
            enterNode(root);
            if (const auto v = attribute(root, "Version")) {
                version_ = parseInteger(*v);
            }
            readManager(enter("Manager"));
            // Whatever follows the manager is not read.
        } else {
            if (!elementNamed(root, "Manager")) {
                throw dserr::cannotReadObject(QStringLiteral("Manager"));
            }
            enterNode(root);
            readManager(root);
        }
    }

private:
    struct Frame {
        // The element being read and the child of it that was finished last; a null lastFinished
        // means nothing has been read inside yet.
        Node element;
        Node lastFinished;
    };

    // The next node that is not text: comments, processing instructions and
    // CDATA sections count, so they fail where an object is expected.
    Node next() const {
        const Frame& f = stack_.back();
        // Continues after the last finished child, or starts at the first child when none is
        // finished yet.
        Node n = f.lastFinished ? f.lastFinished.nextSibling() : f.element.firstChild();
        // Only text nodes are skipped, which includes whitespace between elements.
        while (n && n.kind() == NodeKind::Text) {
            n = n.nextSibling();
        }
        if (n && n.kind() == NodeKind::EntityReference) {
            // Only possible for an entity the document never declared.
            throw Error(QStringLiteral("Entity [%1] is not declared").arg(QString::fromUtf8(n.name())));
        }
        return n;
    }

    void enterNode(const Node& n) { stack_.push_back({n, Node()}); }

    // Pops the finished element and records it in its parent's frame, so the parent's next()
    // continues after it; every enter must be matched by exactly one leave.
    void leave() {
        const Node finished = stack_.back().element;
        stack_.pop_back();
        stack_.back().lastFinished = finished;
    }

    // A required object: the next element must carry the name (error 712).
    Node enter(const char* name) {
        // A missing element (a null node) fails the same way as a wrongly named one.
        const Node n = next();
        if (!elementNamed(n, name)) {
            throw dserr::cannotReadObject(QLatin1String(name));
        }
        enterNode(n);
        return n;
    }

    // An optional object: entered only when the next element carries the name.
    Node enterIf(const char* name) {
        const Node n = next();
        // The node is not consumed when it does not match, so the next read sees it again.
        if (!elementNamed(n, name)) {
            return Node();
        }
        enterNode(n);
        return n;
    }

    // The children of a list, each entered in turn; `item` gets the node and
    // its decoded kind name and must not leave. A comment, processing
    // instruction or CDATA section among the items fails with error 712
    // naming `itemName`.
    template <class Item> void forEachListItem(const char* itemName, Item&& item) {
        // The loop ends when the list's frame has no further non-text child.
        while (const Node n = next()) {
            if (!n.isElement()) {
                throw dserr::cannotReadObject(QLatin1String(itemName));
            }
            enterNode(n);
            // enterNode and leave surround the callback, so the callback reads only inside the
            // item.
            item(n, decodedName(n));
            leave();
        }
    }

    void readProps(const Node& n, PropertyBag& bag, Props specs) const { reg::readProps(n, version_, bag, specs); }
    void pending(PendingSetting setting) { pending_.push_back(setting); }

    // --- manager -------------------------------------------------------------

    void readManager(const Node& n) {
        // The store is cleared only here, after the root check, so a document whose root is wrong
        // leaves the store as it was.
        store_.clear();
        store_.kind = QStringLiteral("Manager");
        store_.name = attribute(n, "Name").value_or(QStringLiteral("Manager"));
        if (items_.metaData) {
            // Without metadata the manager's properties are not read, so UpdatesRegistry is absent
            // and managerKeepsJournal reads it as not set.
            readProps(n, store_.props, managerProps);
        }
        enter("TableList");
        NameList tableNames;
        forEachListItem("Table", [&](const Node& t, const QString& kind) {
            requireKind(kind, "Table");
            readTable(t, tableNames);
        });
        leave();
        if (items_.metaData) {
            readRelations();
        }
        // Where the journal lives depends on UpdatesRegistry: with it, one journal after the
        // relations at manager level; without it, one per table after its rows.
        if (managerKeepsJournal() && items_.delta) {
            if (const Node j = enterIf("UpdatesJournal")) {
                store_.journal = readJournal(j, true);
                applyJournal(*store_.journal, nullptr);
                leave();
            }
        }
        // Leaves the manager element itself; only then are the queued settings applied, in the
        // order they were queued.
        leave();
        for (const PendingSetting& s : pending_) {
            applySetting(store_, s);
        }
        // Emptied so that a Reader cannot apply the same settings twice.
        pending_.clear();
    }

    bool managerKeepsJournal() const { return store_.props.boolean(QStringLiteral("UpdatesRegistry")); }

    void readRelations() {
        enter("RelationList");
        NameList names;
        forEachListItem("Relation", [&](const Node& r, const QString& kind) {
            requireKind(kind, "Relation");
            TDatSRelation rel;
            rel.kind = QStringLiteral("Relation");
            rel.name = names.assign(attribute(r, "Name"), rel.kind);
            readProps(r, rel.props, relationProps);
            store_.relations.push_back(std::move(rel));
            // Stores the relation's index rather than a reference, since later push_back calls may
            // move the vector's elements.
            pending({PendingSetting::Kind::RelationTables, nullptr, store_.relations.size() - 1});
        });
        leave();
    }

    // --- tables ----------------------------------------------------------------

    void readTable(const Node& n, NameList& tableNames) {
        // Tables are held through unique_ptr, so the raw pointer queued in PendingSetting stays
        // valid while further tables are added.
        TDatSTable& t = *store_.tables.emplace_back(std::make_unique<TDatSTable>());
        t.kind = QStringLiteral("Table");
        t.name = tableNames.assign(attribute(n, "Name"), t.kind);
        readProps(n, t.props, tableProps);
        if (items_.metaData) {
            readProps(n, t.props, tableMetaProps);
        }
        // The second argument is passed for the case where EnforceConstraints was never read, as
        // without metadata.
        const bool enforce = t.props.boolean(QStringLiteral("EnforceConstraints"), true);
        // For example, in version 11 an enforcing table is set at once; in version 12 it stays
        // false until the finishing pass.
        t.enforceConstraints = enforce && !tableEnforceWaits(version_);
        if (enforce && tableEnforceWaits(version_)) {
            pending({PendingSetting::Kind::TableEnforcement, &t});
        }
        if (items_.metaData) {
            readColumns(t);
            readConstraints(t);
            readViews(t);
        }
        // The row list is required whenever data or delta is loaded, even when only the delta is
        // wanted.
        if (items_.data || items_.delta) {
            readRows(t);
        }
        if (!managerKeepsJournal() && items_.delta) {
            if (const Node j = enterIf("UpdatesJournal")) {
                t.journal = readJournal(j, false);
                applyJournal(*t.journal, &t);
                leave();
            }
        }
    }

    void readColumns(TDatSTable& t) {
        const Node list = enter("ColumnList");
        t.columnList.kind = QStringLiteral("ColumnList");
        readProps(list, t.columnList.props, columnListProps);
        NameList names;
        forEachListItem("Column", [&](const Node& n, const QString& kind) {
            requireKind(kind, "Column");
            TDatSColumn c;
            c.kind = QStringLiteral("Column");
            c.name = names.assign(attribute(n, "Name"), c.kind);
            readColumnProps(n, c);
            t.columns.push_back(std::move(c));
        });
        leave();
        // One empty counter per column; followRowCounters fills those of auto-increment columns as
        // rows arrive.
        t.autoIncrementCounters.assign(t.columns.size(), std::nullopt);
    }

    void readColumnProps(const Node& n, TDatSColumn& c) {
        // An unknown data type is refused at once, as a column without a type.
        if (const auto dt = attribute(n, "DataType"); dt && !dataTypeFromName(*dt)) {
            throw dserr::columnTypeUnknown(c.name);
        }
        readProps(n, c.props, columnProps);
        readFlags(n, c.props, columnFlags);
        readFlags(n, c.props, optionFlags);
        // readProps has just stored a member of dataTypeNames() here, either from the attribute or
        // from the "Unknown" default.
        c.dataType = *dataTypeFromName(c.props.text(QStringLiteral("DataType")));
        c.size = c.props.integer(QStringLiteral("Size"));
        c.fixedLen = c.props.boolean(QStringLiteral("FixedLen"));
        const auto autoInc = attribute(n, "AutoIncrement");
        // An AutoIncrement attribute overrides the AutoInc flag, and the result is stored back
        // under AutoIncrement.
        c.autoIncrement = autoInc ? parseBoolean(*autoInc) : c.props.boolean(QStringLiteral("AutoInc"));
        c.props.set(QStringLiteral("AutoIncrement"), c.autoIncrement);
        c.autoIncrementStep = c.props.integer(QStringLiteral("AutoIncrementStep"), 1);
        // Without a Caption attribute the caption is the column's name.
        c.props.set(QStringLiteral("Caption"), attribute(n, "Caption").value_or(c.name));
        // OriginName sets the column origin and clears the table origin.
        if (const auto origin = attribute(n, "OriginName")) {
            c.props.set(QStringLiteral("OriginColName"), *origin);
            c.props.set(QStringLiteral("OriginTabName"), QString());
        }
        // Both attributes carry the origin's type name; the second one read wins.
        c.props.set(QStringLiteral("SourceDataTypeName"), attribute(n, "SourceDirectory").value_or(QString()));
        // The encoded name is the attribute or element name under which this column's values stand
        // in each row version.
        c.xmlName = encodeName(c.name).toUtf8();
    }

    void readConstraints(TDatSTable& t) {
        const Node list = enter("ConstraintList");
        t.constraintList.kind = QStringLiteral("ConstraintList");
        readProps(list, t.constraintList.props, constraintListProps);
        // Only before version 12 does the list's Enforce count; later it is never read from the
        // file, as its PropSpec stops at version 11.
        if (!tableEnforceWaits(version_) && t.constraintList.props.boolean(QStringLiteral("Enforce"))) {
            pending({PendingSetting::Kind::ConstraintListEnforced, &t});
        }
        NameList names;
        forEachListItem("UniqueConstraint", [&](const Node& n, const QString& kindName) {
            // The element name picks the kind; an unknown name throws from kindIndex.
            const auto kind = ConstraintKind(kindIndex(kindName, constraintKinds));
            DatSObject c;
            c.kind = QLatin1String(constraintKinds[std::size_t(kind)]);
            c.name = names.assign(attribute(n, "Name"), c.kind);
            readProps(n, c.props, constraintProps);
            switch (kind) {
            case ConstraintKind::Unique:
                readProps(n, c.props, uniqueProps);
                readFlags(n, c.props, sortFlags);
                break;
            case ConstraintKind::ForeignKey:
                readProps(n, c.props, foreignKeyProps);
                break;
            case ConstraintKind::Check:
                readProps(n, c.props, checkProps);
                break;
            }
            const bool enforce = c.props.boolean(QStringLiteral("Enforce"));
            t.constraints.push_back(std::move(c));
            // Kept parallel to constraints: index i of both refers to the same constraint, which
            // ConstraintEnforced relies on.
            t.constraintEnforced.push_back(false);
            if (enforce) {
                pending({PendingSetting::Kind::ConstraintEnforced, &t, t.constraints.size() - 1});
            }
        });
        leave();
    }

    void readViews(TDatSTable& t) {
        enter("ViewList");
        NameList names;
        forEachListItem("View", [&](const Node& n, const QString& kind) {
            requireKind(kind, "View");
            // The view's index, not the reference, is handed on, because references into views are
            // not kept past this step.
            TDatSView& v = t.views.emplace_back();
            const std::size_t view = t.views.size() - 1;
            v.kind = QStringLiteral("View");
            v.name = names.assign(attribute(n, "Name"), v.kind);
            readProps(n, v.props, viewProps);
            if (v.props.boolean(QStringLiteral("Active"))) {
                pending({PendingSetting::Kind::ViewActive, &t, view});
            }
            readMechanisms(t, view);
            readAggregates(t, view);
        });
        leave();
    }

    void readMechanisms(TDatSTable& t, std::size_t view) {
        enter("ViewMechList");
        // "MechSort" only names the item in the error for a non-element child; any kind in
        // mechanismKinds is accepted.
        forEachListItem("MechSort", [&](const Node& m, const QString& kindName) {
            const auto kind = MechanismKind(kindIndex(kindName, mechanismKinds));
            DatSObject mech;
            mech.kind = QLatin1String(mechanismKinds[std::size_t(kind)]);
            readProps(m, mech.props, mechProps);
            switch (kind) {
            case MechanismKind::Sort:
                readProps(m, mech.props, mechSortProps);
                readFlags(m, mech.props, sortFlags);
                break;
            case MechanismKind::RowState:
                readFlags(m, mech.props, rowStateNames());
                break;
            case MechanismKind::Range:
                readProps(m, mech.props, mechRangeProps);
                break;
            case MechanismKind::Filter:
                readProps(m, mech.props, mechFilterProps);
                readFlags(m, mech.props, filterFlags);
                break;
            // Detail and master mechanisms carry the range properties as well as their own
            // relation name.
            case MechanismKind::Details:
                readProps(m, mech.props, mechRangeProps);
                readProps(m, mech.props, mechDetailsProps);
                break;
            case MechanismKind::Master:
                readProps(m, mech.props, mechRangeProps);
                readProps(m, mech.props, mechMasterProps);
                break;
            // These kinds carry only the common Active and Locator properties.
            case MechanismKind::Error:
            case MechanismKind::Childs:
            case MechanismKind::Parent:
                break;
            }
            // Looked up again by index after the switch rather than held across it.
            TDatSView& v = t.views[view];
            const bool active = mech.props.boolean(QStringLiteral("Active"));
            v.mechanisms.push_back(std::move(mech));
            // Unlike constraints, the active flag is set at once here and queued as well.
            v.mechanismActive.push_back(active);
            if (active) {
                pending({PendingSetting::Kind::MechanismActive, &t, view, v.mechanisms.size() - 1});
            }
        });
        leave();
    }

    void readAggregates(TDatSTable& t, std::size_t view) {
        enter("AggregateList");
        forEachListItem("Aggregate", [&](const Node& a, const QString& kind) {
            requireKind(kind, "Aggregate");
            DatSObject agg;
            agg.kind = QStringLiteral("Aggregate");
            // Aggregates get no NameList: a missing name stays empty, and equal names are allowed.
            agg.name = attribute(a, "Name").value_or(QString());
            readProps(a, agg.props, aggregateProps);
            TDatSView& v = t.views[view];
            const bool active = agg.props.boolean(QStringLiteral("Active"));
            v.aggregates.push_back(std::move(agg));
            // The flag starts false; only the queued setting sets it once the document is read.
            v.aggregateActive.push_back(false);
            if (active) {
                pending({PendingSetting::Kind::AggregateActive, &t, view, v.aggregates.size() - 1});
            }
        });
        leave();
    }

    // --- rows ------------------------------------------------------------------

    void readRows(TDatSTable& t) {
        const char* listName = rowListName(version_);
        const Node list = next();
        // Version 9 also accepts "TableRowList_Updates"; the error always names the version's
        // regular list name.
        if (!elementNamed(list, listName) &&
            !(takesUpdatesRowList(version_) && elementNamed(list, "TableRowList_Updates"))) {
            throw dserr::cannotReadObject(QLatin1String(listName));
        }
        enterNode(list);
        // Bulk loading: no constraint checks and no views while rows arrive.
        const bool enforce = t.enforceConstraints;
        // The table's enforcement is saved and turned off while rows arrive, then restored after
        // the list.
        t.enforceConstraints = false;
        t.bulkLoading = true;
        const char* row = rowName(version_);
        // Must run before the first row: readVersion uses the column lists it fills, and they are
        // shared by all tables.
        sortColumns(t);
        // Reserves one slot per element child of the list, the upper bound of rows it can add.
        t.rows.reserve(t.rows.size() + std::size_t(list.childElementCount()));
        while (const Node n = next()) {
            // Any element in the list other than the version's row name fails, naming the row
            // element.
            if (!elementNamed(n, row)) {
                throw dserr::cannotReadObject(QLatin1String(row));
            }
            enterNode(n);
            readRow(t, n);
            leave();
        }
        leave();
        t.bulkLoading = false;
        t.enforceConstraints = enforce;
    }

    // The columns by how a version element stores their values.
    void sortColumns(const TDatSTable& t) {
        attributeColumns_.clear();
        parentRefColumns_.clear();
        elementColumns_.clear();
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            switch (storageOf(t.columns[i].dataType)) {
            case Storage::Attribute:
                attributeColumns_.push_back(i);
                break;
            case Storage::ParentRef:
                parentRefColumns_.push_back(i);
                break;
            case Storage::Element:
                elementColumns_.push_back(i);
                break;
            case Storage::NotStored:
                break;
            }
        }
    }

    void readRow(TDatSTable& t, const Node& n) {
        for (const TDatSColumn& c : t.columns) {
            // A column still of the unknown type cannot hold values, so any row in such a table is
            // refused.
            if (c.dataType == FieldType::dtUnknown) {
                throw dserr::columnTypeUnknown(c.name);
            }
        }
        // The row is appended before its contents are read, so a failure inside it leaves a partly
        // read row in the table.
        TDatSRow& row = t.rows.emplace_back();
        readRowAttributes(n, row);
        // The error element, when present, must come before the version elements.
        if (enterIf("Exception")) {
            readRowError(row);
            leave();
        }
        // Versions are taken in slot order, each optional; an element out of that order is not
        // read, because leave() ignores whatever is left in the row.
        for (std::size_t slot = 0; slot < versionElements.size(); ++slot) {
            if (const Node v = enterIf(versionElements[slot])) {
                row.versions[slot] = readVersion(t, v);
                leave();
            }
        }
        followRowCounters(t, row);
    }

    void readRowAttributes(const Node& n, TDatSRow& row) {
        if (const auto id = attribute(n, "RowID")) {
            row.rowId = parseLongWord(*id);
        }
        const auto state = [&](const char* name, RowState fallback) {
            const auto text = attribute(n, name);
            if (!text) {
                return fallback;
            }
            const auto s = rowStateFromName(*text);
            if (!s) {
                throw invalidEnumeration(name, *text);
            }
            return *s;
        };
        // A missing state falls back to rsUnchanged, a missing prior state to rsDetached; an
        // unknown name throws.
        row.state = state("RowState", RowState::rsUnchanged);
        row.priorState = state("RowPriorState", RowState::rsDetached);
    }

    void readRowError(TDatSRow& row) {
        const Node e = next();
        // An empty Exception element leaves the row without an error.
        if (!e) {
            return;
        }
        if (!e.isElement()) {
            throw dserr::cannotReadObject(QStringLiteral("Exception"));
        }
        // The first non-text child of Exception names the error's kind; its attributes give code,
        // message and object name.
        const std::size_t kind = kindIndex(decodedName(e), rowErrorKinds);
        enterNode(e);
        PropertyBag bag;
        readProps(e, bag, rowErrorProps);
        row.error = RowError{QLatin1String(rowErrorKinds[kind]), bag.integer(QStringLiteral("FDCode")),
                             bag.text(QStringLiteral("Message")), bag.text(QStringLiteral("FDObjName"))};
        leave();
    }

    // The next row ID and the auto-increment counters follow the rows seen.
    static void followRowCounters(TDatSTable& t, const TDatSRow& row) {
        // For example, a row with RowID 7 raises nextRowId to at least 8; smaller IDs never lower
        // it.
        t.nextRowId = std::max<std::int64_t>(t.nextRowId, std::int64_t(row.rowId) + 1);
        const RowVersion* visible = row.visibleVersion();
        if (visible == nullptr) {
            return;
        }
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const TDatSColumn& c = t.columns[i];
            if (!c.autoIncrement) {
                continue;
            }
            std::optional<std::int64_t> v;
            // Only integer values move a counter; a NULL or other value leaves it unchanged.
            if (const auto* s = std::get_if<std::int64_t>(&(*visible)[i])) {
                v = *s;
            } else if (const auto* u = std::get_if<std::uint64_t>(&(*visible)[i])) {
                v = static_cast<std::int64_t>(*u);
            }
            auto& counter = t.autoIncrementCounters[i];
            if (v) {
                // The first value sets the counter; after that a positive step keeps the largest
                // and a step below one the smallest. With step 1 and values 5 then 3, the counter
                // stays 5.
                counter = !counter ? *v : (c.autoIncrementStep >= 1 ? std::max(*counter, *v) : std::min(*counter, *v));
            }
        }
    }

    // A version element in three passes over the columns: the attribute
    // types, the parent references, the blobs.
    RowVersion readVersion(const TDatSTable& t, const Node& n) {
        RowVersion values(t.columns.size());
        for (const std::size_t i : attributeColumns_) {
            const TDatSColumn& c = t.columns[i];
            if (const auto a = n.attribute(c.xmlName)) {
                std::optional<QByteArray> ascii;
                // For an ANSI string that is plain ASCII the attribute's bytes are kept as they
                // are; any other value is parsed from its resolved text.
                if (c.dataType == FieldType::dtAnsiString && (ascii = a->asciiText())) {
                    values[i] = std::move(*ascii);
                } else {
                    values[i] = parseValue(c.dataType, a->text(), version_);
                }
                fitText(t, c, values[i]);
            }
        }
        // Parent reference columns are read only from version 15 on; in older files they stay as
        // constructed.
        if (readsParentRefs(version_)) {
            for (const std::size_t i : parentRefColumns_) {
                const TDatSColumn& c = t.columns[i];
                if (const auto a = n.attribute(c.xmlName)) {
                    values[i] = parseValue(c.dataType, a->text(), version_);
                }
            }
        }
        for (const std::size_t i : elementColumns_) {
            const TDatSColumn& c = t.columns[i];
            const Node e = next();
            // A non-matching element is not consumed: with blob columns A and B and only B's
            // element present, A stays NULL and B then matches that element.
            if (!e.isElement() || !asciiCaseEqual(decodedName(e), c.name)) {
                continue; // no element: NULL
            }
            enterNode(e);
            values[i] = blobValue(c.dataType, readRawData(e));
            fitText(t, c, values[i]);
            leave();
        }
        return values;
    }

    // The hexadecimal bytes of a blob element: its last CDATA section.
    static QByteArray readRawData(const Node& e) {
        Node cdata;
        // Every child is scanned; the last CDATA section wins, and text or other nodes around it
        // are ignored.
        for (Node c = e.firstChild(); c; c = c.nextSibling()) {
            if (c.kind() == NodeKind::CData) {
                cdata = c;
            }
        }
        if (!cdata) {
            throw dserr::cannotReadRawData(QString::fromUtf8(e.name()));
        }
        return decodeHex(cdata.content());
    }

    // A text or byte string longer than its column: error 32, or cut where
    // the table cuts. A column without a size has no limit.
    static void fitText(const TDatSTable& t, const TDatSColumn& c, Value& v) {
        // Only types that have a size limit and a positive column size are checked.
        if (!hasSizeLimit(c.dataType) || c.size <= 0) {
            return;
        }
        const auto check = [&](auto& text) {
            // For example, a size of 10 and a value of 12 throws, unless the table trims strings,
            // in which case the value is cut to 10; a QString counts UTF-16 units, a QByteArray
            // bytes.
            if (text.size() > c.size) {
                if (!t.strsTrim2Len()) {
                    throw dserr::columnOverflow(c.name, text.size(), c.size);
                }
                text.truncate(c.size);
            }
        };
        if (auto* bytes = std::get_if<QByteArray>(&v)) {
            check(*bytes);
        } else if (auto* text = std::get_if<QString>(&v)) {
            check(*text);
        }
    }

    // --- journal ---------------------------------------------------------------

    TDatSJournal readJournal(const Node& n, bool managerLevel) {
        TDatSJournal j;
        PropertyBag bag;
        readProps(n, bag, journalProps);
        j.savePoint = bag.longWord(QStringLiteral("SavePoint"));
        // From version 11 the Change elements stand inside a required Changes element, which must
        // be left again after them.
        const bool wrapped = journalWrapsChanges(version_);
        if (wrapped) {
            enter("Changes");
        }
        while (const Node c = next()) {
            if (!elementNamed(c, "Change")) {
                throw dserr::cannotReadObject(QStringLiteral("Change"));
            }
            enterNode(c);
            JournalChange change;
            // Only a manager-level journal reads TabID; a table's journal belongs to that table.
            if (managerLevel) {
                change.tableIndex = parseInteger(attribute(c, "TabID").value_or(QStringLiteral("-1")));
            }
            // Missing attributes fall back to RowID 0 and ChangeNumber -1.
            change.rowId = parseLongWord(attribute(c, "RowID").value_or(QStringLiteral("0")));
            change.changeNumber = parseLongWord(attribute(c, "ChangeNumber").value_or(QStringLiteral("-1")));
            j.changes.push_back(change);
            leave();
        }
        if (wrapped) {
            leave();
        }
        return j;
    }

    // Marks the journal's rows as pending changes; entries without a row are skipped.
    void applyJournal(const TDatSJournal& j, TDatSTable* table) {
        for (const JournalChange& c : j.changes) {
            TDatSTable* t = table;
            if (t == nullptr) {
                // A manager-level change whose TabID is missing (-1) or past the last table is
                // skipped.
                if (c.tableIndex < 0 || std::size_t(c.tableIndex) >= store_.tables.size()) {
                    continue;
                }
                t = store_.tables[std::size_t(c.tableIndex)].get();
            }
            // Only the first row with the matching ID is marked; a change with no such row marks
            // nothing.
            for (TDatSRow& row : t->rows) {
                if (row.rowId == c.rowId) {
                    row.pendingChange = true;
                    row.changeNumber = c.changeNumber;
                    break;
                }
            }
        }
    }

    TDatSManager& store_;
    StoreItems items_;
    // Stays kCurrentVersion unless an FDBS root gives a Version attribute.
    int version_ = kCurrentVersion;
    std::vector<Frame> stack_;
    std::vector<PendingSetting> pending_;
    // Filled by sortColumns for the table whose rows are being read; each holds column indexes in
    // column order.
    std::vector<std::size_t> attributeColumns_;
    std::vector<std::size_t> parentRefColumns_;
    std::vector<std::size_t> elementColumns_;
};

} // namespace

void TXMLStorage::LoadFromFile(const QString& path, TDatSManager& store, StoreItems items) {
    // The file is parsed completely first, so a parse error is thrown before the store is touched.
    Reader(store, items).run(xml::Document::fromFile(path));
}

void TXMLStorage::LoadFromBytes(QByteArrayView document, const QString& sourceName, TDatSManager& store,
                                StoreItems items) {
    // Same as LoadFromFile, with the document in memory and `sourceName` naming it in parse
    // errors.
    Reader(store, items).run(xml::Document::fromBytes(document, sourceName));
}

} // namespace korekta::reg
