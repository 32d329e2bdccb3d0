#include "core/register/xml_storage.h"

#include "core/probes/probes.h"
#include "core/register/datastore_error.h"
#include "platform/input_file.h"

#include <QSet>
#include <cstring>
#include <functional>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <memory>
#include <span>

namespace korekta::reg {
namespace {

// ---------------------------------------------------------------------------
// Parsing: a DOM, safely. No network, no DTD loading, no external entity ever
// read; libxml2's own limits bound entity expansion and text sizes.

constexpr std::size_t kReadBufferSize = 32 * 1024;
// Blank text between elements is never read, so the parser need not keep it (NOBLANKS);
// small texts are stored inside their nodes (COMPACT).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                              XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;

// The external entity a document asked for during the current parse.
thread_local QString* refusedEntity = nullptr;

xmlParserInputPtr refuseExternalEntity(const char* url, const char* id, xmlParserCtxtPtr) {
    if (refusedEntity != nullptr && refusedEntity->isEmpty()) {
        *refusedEntity = QString::fromUtf8(url != nullptr ? url : (id != nullptr ? id : "?"));
    }
    return nullptr;
}

// Messages the parser prints outside its context (encoding trouble) would go
// to the standard error stream; the context's own error is what gets reported.
void silentGenericError(void*, const char*, ...) {}

void initialiseParser() {
    static const bool done = [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
        xmlSetGenericErrorFunc(nullptr, silentGenericError);
        return true;
    }();
    (void)done;
}

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct CtxtFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Feeds the parser from a file through one 32 KiB buffer.
struct FileSource {
    platform::InputFile* file;
    std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kReadBufferSize);
    std::size_t filled = 0;
    std::size_t offset = 0;
    bool failed = false;

    static int read(void* context, char* out, int length) {
        auto* self = static_cast<FileSource*>(context);
        if (self->offset == self->filled) {
            const long n = self->file->read(self->buffer.get(), kReadBufferSize);
            if (n < 0) {
                self->failed = true;
                return -1;
            }
            self->filled = static_cast<std::size_t>(n);
            self->offset = 0;
            if (n == 0) {
                return 0;
            }
        }
        const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(length), self->filled - self->offset);
        std::memcpy(out, self->buffer.get() + self->offset, take);
        self->offset += take;
        return static_cast<int>(take);
    }
    static int close(void*) { return 0; }
};

struct MemorySource {
    QByteArrayView bytes;
    qsizetype offset = 0;

    static int read(void* context, char* out, int length) {
        auto* self = static_cast<MemorySource*>(context);
        const qsizetype take = std::min<qsizetype>(length, self->bytes.size() - self->offset);
        std::memcpy(out, self->bytes.data() + self->offset, static_cast<std::size_t>(take));
        self->offset += take;
        return static_cast<int>(take);
    }
    static int close(void*) { return 0; }
};

// Every CDATA section becomes a node of its own. The parser's default joins a
// section to a CDATA node just before it, which would merge two sections of
// one blob element, where the last one alone counts.
void separateCdataBlock(void* context, const xmlChar* value, int length) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    if (ctxt->node == nullptr) {
        return;
    }
    xmlNodePtr section = xmlNewCDataBlock(ctxt->myDoc, value, length);
    if (section == nullptr || xmlAddChild(ctxt->node, section) == nullptr) {
        xmlFreeNode(section);
        ctxt->wellFormed = 0;
        xmlStopParser(ctxt);
    }
}

DocPtr parse(xmlInputReadCallback read, void* context, const QString& sourceName) {
    initialiseParser();
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt || ctxt->sax == nullptr) {
        throw Error(QStringLiteral("Out of memory while reading %1").arg(sourceName));
    }
    ctxt->sax->cdataBlock = separateCdataBlock;
    QString refused;
    refusedEntity = &refused;
    DocPtr doc(xmlCtxtReadIO(ctxt.get(), read, nullptr, context, nullptr, nullptr, kParseOptions));
    refusedEntity = nullptr;
    if (!refused.isEmpty()) {
        throw Error(QStringLiteral("External entity [%1] is not allowed in %2").arg(refused, sourceName));
    }
    if (!doc || ctxt->wellFormed == 0) {
        const xmlError* e = xmlCtxtGetLastError(ctxt.get());
        QString message = e != nullptr && e->message != nullptr ? QString::fromUtf8(e->message).trimmed()
                                                                : QStringLiteral("Document is not well-formed");
        const int line = e != nullptr ? e->line : 0;
        const int column = e != nullptr ? e->int2 : 0;
        throw Error(QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column));
    }
    return doc;
}

// ---------------------------------------------------------------------------
// Properties of the objects: one table per kind.

enum class PT : std::uint8_t { Boolean, Integer, LongWord, Text, Enum };

struct PropSpec {
    const char* name;
    PT type;
    const char* defaultText; // nullptr: no default, the property stays absent
    std::span<const char* const> members = {};
    int minVersion = 0;
    int maxVersion = 1000;
};

constexpr const char* kCheckTimes[] = {"AtEditEnd", "AtColumnChange"};
constexpr const char* kRules[] = {"Cascade", "Restrict", "Nullify"};
constexpr const char* kAcceptRejectRules[] = {"None", "Cascade"};
constexpr const char* kColumnFlags[] = {"Searchable", "AllowNull", "FixedLen",   "BlobData", "ReadOnly",   "AutoInc",
                                        "ROWID",      "Default",   "RowVersion", "Internal", "Calculated", "Volatile",
                                        "Unnamed",    "Virtual",   "Base",       "Expr"};
constexpr const char* kOptionFlags[] = {"OAllowNull", "OUnique", "OReadOnly",        "OInUpdate",
                                        "OInWhere",   "OInKey",  "OAfterInsChanged", "OAfterUpdChanged"};
constexpr const char* kSortFlags[] = {"NoCase", "NullFirst", "DescNullLast", "Descending",
                                      "Unique", "Primary",   "NoSymbols"};

const PropSpec kManagerProps[] = {
    {"CaseSensitive", PT::Boolean, "True"},
    {"EnforceConstraints", PT::Boolean, "True"},
    {"Locale", PT::LongWord, "1024"},
    {"UpdatesRegistry", PT::Boolean, "False"},
    {"Round2Scale", PT::Boolean, "False"},
    {"CheckPrecision", PT::Boolean, "False", {}, 14},
    {"StrsTrim2Len", PT::Boolean, "False", {}, 7},
    {"CheckNotNull", PT::Boolean, "True"},
    {"CheckReadOnly", PT::Boolean, "True", {}, 6},
};
const PropSpec kTableProps[] = {
    {"SourceName", PT::Text, ""},
    {"SourceID", PT::Integer, "0"},
};
const PropSpec kTableMetaProps[] = {
    {"TabID", PT::Integer, "-1"},
    {"CaseSensitive", PT::Boolean, "True"},
    {"EnforceConstraints", PT::Boolean, "True"},
    {"Locale", PT::LongWord, "1024"},
    {"MinimumCapacity", PT::Integer, "0"},
    {"Nested", PT::Boolean, "False"},
    {"Round2Scale", PT::Boolean, "False"},
    {"CheckPrecision", PT::Boolean, "False", {}, 14},
    {"StrsTrim2Len", PT::Boolean, "False", {}, 7},
    {"CheckNotNull", PT::Boolean, "True"},
    {"CheckReadOnly", PT::Boolean, "True", {}, 6},
    {"InlineDataSize", PT::Integer, "1000", {}, 12},
};
const PropSpec kColumnProps[] = {
    {"SourceName", PT::Text, ""},
    {"SourceID", PT::Integer, "0"},
    {"DataType", PT::Enum, "Unknown", dataTypeNames()},
    {"Precision", PT::Integer, "0"},
    {"Scale", PT::Integer, "0"},
    {"Size", PT::Integer, "0"},
    {"AutoIncrementSeed", PT::Integer, "1"},
    {"AutoIncrementStep", PT::Integer, "1"},
    {"Expression", PT::Text, ""},
    {"OriginTabName", PT::Text, ""},
    {"OriginColName", PT::Text, ""},
    {"SourceDataType", PT::Enum, nullptr, dataTypeNames()},
    {"SourcePrecision", PT::Integer, "0"},
    {"SourceScale", PT::Integer, "0"},
    {"SourceSize", PT::Integer, "0"},
    {"SourceGenerator", PT::Text, ""},
};
const PropSpec kColumnListProps[] = {{"InlineDataSize", PT::Integer, "1000", {}, 0, 11}};
const PropSpec kConstraintListProps[] = {{"Enforce", PT::Boolean, "True", {}, 0, 11}};
const PropSpec kConstraintProps[] = {
    {"Enforce", PT::Boolean, "True"},
    {"Rely", PT::Boolean, "True"},
    {"CheckTime", PT::Enum, "AtEditEnd", kCheckTimes},
    {"Message", PT::Text, ""},
};
const PropSpec kUniqueProps[] = {{"ColumnNames", PT::Text, ""}};
const PropSpec kForeignKeyProps[] = {
    {"ColumnNames", PT::Text, ""},
    {"RelatedColumnNames", PT::Text, ""},
    {"RelatedTableName", PT::Text, ""},
    {"DeleteRule", PT::Enum, "Cascade", kRules},
    {"InsertRule", PT::Enum, "Cascade", kRules},
    {"UpdateRule", PT::Enum, "Cascade", kRules},
    {"AcceptRejectRule", PT::Enum, "Cascade", kAcceptRejectRules},
    {"FieldValueRequired", PT::Boolean, "False"},
    {"ParentMessage", PT::Text, ""},
};
const PropSpec kCheckProps[] = {{"Expression", PT::Text, ""}};
const PropSpec kViewProps[] = {{"Active", PT::Boolean, "False"}, {"SourceView", PT::Text, ""}};
const PropSpec kMechProps[] = {{"Active", PT::Boolean, "False"}, {"Locator", PT::Boolean, "False"}};
const PropSpec kMechSortProps[] = {
    {"Expression", PT::Text, ""},
    {"Columns", PT::Text, ""},
    {"DescendingColumns", PT::Text, ""},
    {"CaseInsensitiveColumns", PT::Text, ""},
};
const PropSpec kMechRangeProps[] = {
    {"BottomExclusive", PT::Boolean, "False"},
    {"TopExclusive", PT::Boolean, "False"},
    {"BottomColumnCount", PT::Integer, "-1"},
    {"TopColumnCount", PT::Integer, "-1"},
};
const PropSpec kMechFilterProps[] = {{"Expression", PT::Text, ""}};
const PropSpec kMechDetailsProps[] = {{"ParentRelation", PT::Text, ""}};
const PropSpec kMechMasterProps[] = {{"ChildRelation", PT::Text, ""}};
const PropSpec kAggregateProps[] = {
    {"Active", PT::Boolean, "False"},
    {"Expression", PT::Text, ""},
    {"GroupingLevel", PT::Integer, "0"},
};
const PropSpec kRelationProps[] = {
    {"ChildTable", PT::Text, ""},        {"ChildKeyConstraint", PT::Text, ""}, {"ChildColumnNames", PT::Text, ""},
    {"Nested", PT::Boolean, "False"},    {"ParentTable", PT::Text, ""},        {"ParentKeyConstraint", PT::Text, ""},
    {"ParentColumnNames", PT::Text, ""},
};
const PropSpec kJournalProps[] = {{"SavePoint", PT::LongWord, "0"}};
const PropSpec kRowProps[] = {
    {"RowID", PT::LongWord, "-1"},
    {"RowState", PT::Enum, "Unchanged", rowStateNames()},
    {"RowPriorState", PT::Enum, "Detached", rowStateNames()},
};
const PropSpec kRowErrorProps[] = {
    {"FDCode", PT::Integer, "0"},
    {"Message", PT::Text, ""},
    {"FDObjName", PT::Text, "", {}, 8},
};

constexpr const char* kMechanismKinds[] = {"MechSort",    "MechRowState", "MechRange",  "MechFilter", "MechError",
                                           "MechDetails", "MechChilds",   "MechMaster", "MechParent"};
constexpr const char* kConstraintKinds[] = {"UniqueConstraint", "ForeignKeyConstraint", "CheckConstraint"};
constexpr const char* kRowErrorKinds[] = {"Exception", "DBEngineException", "PgNativeException"};

// ---------------------------------------------------------------------------
// Names.

bool hasEscape(const xmlChar* name) {
    return std::strstr(reinterpret_cast<const char*>(name), "_0x") != nullptr;
}

bool asciiCaseEqualBytes(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        char x = *a;
        char y = *b;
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
    return *a == *b;
}

QString decodedName(const xmlNode* n) {
    return decodeName(QString::fromUtf8(reinterpret_cast<const char*>(n->name)));
}

// The element's name, decoded, equals `expected` without regard to ASCII case.
bool elementNamed(const xmlNode* n, const char* expected) {
    if (n == nullptr || n->type != XML_ELEMENT_NODE) {
        return false;
    }
    if (!hasEscape(n->name)) {
        return asciiCaseEqualBytes(reinterpret_cast<const char*>(n->name), expected);
    }
    return asciiCaseEqual(decodedName(n), QString::fromLatin1(expected));
}

QString attributeText(const xmlAttr* a) {
    const xmlNode* c = a->children;
    if (c == nullptr) {
        return QString();
    }
    if (c->next == nullptr && c->type == XML_TEXT_NODE) {
        return QString::fromUtf8(reinterpret_cast<const char*>(c->content));
    }
    xmlChar* joined = xmlNodeListGetString(a->doc, a->children, 1);
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(joined));
    xmlFree(joined);
    return text;
}

// The value of an attribute that is plain ASCII text, as bytes; the ANSI code
// page keeps ASCII as it is, so such a value needs no conversion at all.
std::optional<QByteArray> asciiAttribute(const xmlAttr* a) {
    const xmlNode* c = a->children;
    if (c == nullptr) {
        return QByteArray();
    }
    if (c->next != nullptr || c->type != XML_TEXT_NODE) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(c->content);
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            return std::nullopt;
        }
    }
    return QByteArray(text, qsizetype(length));
}

// The attribute of exactly this (encoded) name.
const xmlAttr* findAttribute(const xmlNode* n, const char* name) {
    for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
        if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) {
            return a;
        }
    }
    return nullptr;
}

std::optional<QString> attribute(const xmlNode* n, const char* name) {
    if (const xmlAttr* a = findAttribute(n, name)) {
        return attributeText(a);
    }
    return std::nullopt;
}

Error invalidEnumeration(const char* property, const QString& text) {
    return Error(QStringLiteral("'%1' is not a valid %2 value").arg(text, QLatin1String(property)));
}

// Keeps the names of one list unique without regard to letter case and
// numbers the unnamed objects.
class NameList {
public:
    QString assign(const std::optional<QString>& given, const QString& kind) {
        QString name;
        if (given) {
            name = *given;
        } else {
            name = unnamed_ == 0 ? kind : kind + QLatin1Char('_') + QString::number(unnamed_);
            ++unnamed_;
        }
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

// ---------------------------------------------------------------------------
// The walk.

class Reader {
public:
    Reader(TDatSManager& store, StoreItems items) : store_(store), items_(items) {}

    void run(xmlDoc* doc) {
        xmlNode* root = xmlDocGetRootElement(doc);
        stack_.push_back({reinterpret_cast<xmlNode*>(doc), nullptr});
        if (root != nullptr && elementNamed(root, "FDBS")) {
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
            readManager(root);
        }
    }

private:
    struct Frame {
        xmlNode* element;
        xmlNode* lastFinished;
    };

    // The next node that is not text: comments, processing instructions and
    // CDATA sections count, so they fail where an object is expected.
    xmlNode* next() const {
        const Frame& f = stack_.back();
        xmlNode* n = f.lastFinished != nullptr ? f.lastFinished->next : f.element->children;
        while (n != nullptr && n->type == XML_TEXT_NODE) {
            n = n->next;
        }
        if (n != nullptr && n->type == XML_ENTITY_REF_NODE) {
            // Only possible for an entity the document never declared.
            throw Error(QStringLiteral("Entity [%1] is not declared")
                            .arg(QString::fromUtf8(reinterpret_cast<const char*>(n->name))));
        }
        return n;
    }

    void enterNode(xmlNode* n) { stack_.push_back({n, nullptr}); }

    void leave() {
        xmlNode* finished = stack_.back().element;
        stack_.pop_back();
        stack_.back().lastFinished = finished;
    }

    // A required object: the next element must carry the name (error 712).
    xmlNode* enter(const char* name) {
        xmlNode* n = next();
        if (!elementNamed(n, name)) {
            throw dserr::cannotReadObject(QLatin1String(name));
        }
        enterNode(n);
        return n;
    }

    // An optional object: entered only when the next element carries the name.
    xmlNode* enterIf(const char* name) {
        xmlNode* n = next();
        if (!elementNamed(n, name)) {
            return nullptr;
        }
        enterNode(n);
        return n;
    }

    // The children of a list, each entered in turn; `item` gets the node and
    // its decoded kind name, already entered, and must not leave.
    // A comment, processing instruction or CDATA section among the items
    // fails with error 712 naming `itemName`.
    template <class Item> void forEachListItem(const char* itemName, Item&& item) {
        while (xmlNode* n = next()) {
            if (n->type != XML_ELEMENT_NODE) {
                throw dserr::cannotReadObject(QLatin1String(itemName));
            }
            enterNode(n);
            item(n, decodedName(n));
            leave();
        }
    }

    // The kind among `kinds` that the list item names, or error 715.
    static int kindIndex(const QString& kind, std::span<const char* const> kinds) {
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if (asciiCaseEqual(kind, QString::fromLatin1(kinds[i]))) {
                return static_cast<int>(i);
            }
        }
        throw dserr::classNotRegistered(kind);
    }

    bool versionAllows(const PropSpec& s) const { return version_ >= s.minVersion && version_ <= s.maxVersion; }

    void readProps(const xmlNode* n, PropertyBag& bag, std::span<const PropSpec> specs) {
        for (const PropSpec& s : specs) {
            const QString name = QLatin1String(s.name);
            std::optional<QString> text = versionAllows(s) ? attribute(n, s.name) : std::nullopt;
            if (!text) {
                if (s.defaultText == nullptr) {
                    continue;
                }
                text = QString::fromLatin1(s.defaultText);
            }
            switch (s.type) {
            case PT::Boolean:
                bag.set(name, parseBoolean(*text));
                break;
            case PT::Integer:
                bag.set(name, parseInteger(*text));
                break;
            case PT::LongWord:
                bag.set(name, parseLongWord(*text));
                break;
            case PT::Text:
                bag.set(name, *text);
                break;
            case PT::Enum: {
                bool found = false;
                for (const char* member : s.members) {
                    if (text->compare(QLatin1String(member), Qt::CaseInsensitive) == 0) {
                        bag.set(name, QString::fromLatin1(member));
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    throw invalidEnumeration(s.name, *text);
                }
                break;
            }
            }
        }
    }

    void readFlags(const xmlNode* n, PropertyBag& bag, std::span<const char* const> flags) {
        for (const char* flag : flags) {
            const auto text = attribute(n, flag);
            bag.set(QLatin1String(flag), text ? parseBoolean(*text) : false);
        }
    }

    std::optional<QString> nameAttribute(const xmlNode* n) { return attribute(n, "Name"); }

    // --- manager -----------------------------------------------------------

    void readManager(xmlNode* n) {
        if (stack_.back().element != n) {
            // The root element taken as the manager (no "FDBS" around it).
            enterNode(n);
        }
        store_.clear();
        store_.kind = QStringLiteral("Manager");
        store_.name = nameAttribute(n).value_or(QStringLiteral("Manager"));
        if (items_.metaData) {
            readProps(n, store_.props, kManagerProps);
        }
        enter("TableList");
        NameList tableNames;
        forEachListItem("Table", [&](xmlNode* t, const QString& kind) {
            kindIndex(kind, std::span<const char* const>(kTableKind));
            readTable(t, tableNames);
        });
        leave();
        if (items_.metaData) {
            enter("RelationList");
            NameList relationNames;
            forEachListItem("Relation", [&](xmlNode* r, const QString& kind) {
                kindIndex(kind, std::span<const char* const>(kRelationKind));
                TDatSRelation rel;
                rel.kind = QStringLiteral("Relation");
                rel.name = relationNames.assign(nameAttribute(r), rel.kind);
                readProps(r, rel.props, kRelationProps);
                store_.relations.push_back(std::move(rel));
                const std::size_t index = store_.relations.size() - 1;
                defer([this, index] {
                    TDatSRelation& x = store_.relations[index];
                    x.childTable = store_.tableIndex(x.props.text(QStringLiteral("ChildTable")));
                    x.parentTable = store_.tableIndex(x.props.text(QStringLiteral("ParentTable")));
                });
            });
            leave();
        }
        if (store_.props.boolean(QStringLiteral("UpdatesRegistry")) && items_.delta) {
            if (xmlNode* j = enterIf("UpdatesJournal")) {
                store_.journal = readJournal(j, true);
                applyJournal(*store_.journal, nullptr);
                leave();
            }
        }
        leave();
        for (const auto& action : deferred_) {
            action();
        }
        deferred_.clear();
    }

    void defer(std::function<void()> action) { deferred_.push_back(std::move(action)); }

    // --- tables ------------------------------------------------------------

    void readTable(xmlNode* n, NameList& tableNames) {
        auto owned = std::make_unique<TDatSTable>();
        TDatSTable& t = *owned;
        store_.tables.push_back(std::move(owned));
        t.kind = QStringLiteral("Table");
        t.name = tableNames.assign(nameAttribute(n), t.kind);
        readProps(n, t.props, kTableProps);
        if (items_.metaData) {
            readProps(n, t.props, kTableMetaProps);
        }
        const bool enforce = t.props.boolean(QStringLiteral("EnforceConstraints"), true);
        if (version_ >= 12) {
            t.enforceConstraints = false;
            if (enforce) {
                defer([&t] { t.enforceConstraints = true; });
            }
        } else {
            t.enforceConstraints = enforce;
        }
        if (items_.metaData) {
            readColumns(t);
            readConstraints(t);
            readViews(t);
        }
        if (items_.data || items_.delta) {
            readRows(t);
        }
        if (!store_.props.boolean(QStringLiteral("UpdatesRegistry")) && items_.delta) {
            if (xmlNode* j = enterIf("UpdatesJournal")) {
                t.journal = readJournal(j, false);
                applyJournal(*t.journal, &t);
                leave();
            }
        }
    }

    void readColumns(TDatSTable& t) {
        xmlNode* list = enter("ColumnList");
        t.columnList.kind = QStringLiteral("ColumnList");
        readProps(list, t.columnList.props, kColumnListProps);
        NameList names;
        forEachListItem("Column", [&](xmlNode* n, const QString& kind) {
            kindIndex(kind, std::span<const char* const>(kColumnKind));
            TDatSColumn c;
            c.kind = QStringLiteral("Column");
            c.name = names.assign(nameAttribute(n), c.kind);
            readColumnProps(n, c);
            t.columns.push_back(std::move(c));
        });
        leave();
        t.autoIncrementCounters.assign(t.columns.size(), std::nullopt);
    }

    void readColumnProps(const xmlNode* n, TDatSColumn& c) {
        // An unknown data type is refused at once, as a column without a type.
        try {
            readProps(n, c.props, kColumnProps);
        } catch (const Error&) {
            if (const auto dt = attribute(n, "DataType"); dt && !dataTypeFromName(*dt)) {
                throw dserr::columnTypeUnknown(c.name);
            }
            throw;
        }
        readFlags(n, c.props, kColumnFlags);
        readFlags(n, c.props, kOptionFlags);
        c.dataType = *dataTypeFromName(c.props.text(QStringLiteral("DataType")));
        c.size = c.props.integer(QStringLiteral("Size"));
        c.fixedLen = c.props.boolean(QStringLiteral("FixedLen"));
        const auto autoInc = attribute(n, "AutoIncrement");
        c.autoIncrement = autoInc ? parseBoolean(*autoInc) : c.props.boolean(QStringLiteral("AutoInc"));
        c.props.set(QStringLiteral("AutoIncrement"), c.autoIncrement);
        c.autoIncrementStep = c.props.integer(QStringLiteral("AutoIncrementStep"), 1);
        c.props.set(QStringLiteral("Caption"), attribute(n, "Caption").value_or(c.name));
        if (const auto origin = attribute(n, "OriginName")) {
            c.props.set(QStringLiteral("OriginColName"), *origin);
            c.props.set(QStringLiteral("OriginTabName"), QString());
        }
        // Both attributes carry the origin's type name; the second one read wins.
        c.props.set(QStringLiteral("SourceDataTypeName"), attribute(n, "SourceDirectory").value_or(QString()));
        c.xmlName = encodeName(c.name).toUtf8();
    }

    void readConstraints(TDatSTable& t) {
        xmlNode* list = enter("ConstraintList");
        t.constraintList.kind = QStringLiteral("ConstraintList");
        readProps(list, t.constraintList.props, kConstraintListProps);
        if (version_ <= 11 && t.constraintList.props.boolean(QStringLiteral("Enforce"))) {
            defer([&t] { t.constraintEnforced.assign(t.constraints.size(), true); });
        }
        NameList names;
        forEachListItem("UniqueConstraint", [&](xmlNode* n, const QString& kind) {
            const int k = kindIndex(kind, kConstraintKinds);
            DatSObject c;
            c.kind = QLatin1String(kConstraintKinds[k]);
            c.name = names.assign(nameAttribute(n), c.kind);
            readProps(n, c.props, kConstraintProps);
            if (k == 0) {
                readProps(n, c.props, kUniqueProps);
                readFlags(n, c.props, kSortFlags);
            } else if (k == 1) {
                readProps(n, c.props, kForeignKeyProps);
            } else {
                readProps(n, c.props, kCheckProps);
            }
            t.constraints.push_back(std::move(c));
            t.constraintEnforced.push_back(false);
            if (t.constraints.back().props.boolean(QStringLiteral("Enforce"))) {
                const std::size_t index = t.constraints.size() - 1;
                defer([&t, index] { t.constraintEnforced[index] = true; });
            }
        });
        leave();
    }

    void readViews(TDatSTable& t) {
        enter("ViewList");
        NameList names;
        forEachListItem("View", [&](xmlNode* n, const QString& kind) {
            kindIndex(kind, std::span<const char* const>(kViewKind));
            t.views.emplace_back();
            const std::size_t viewIndex = t.views.size() - 1;
            TDatSView& v = t.views.back();
            v.kind = QStringLiteral("View");
            v.name = names.assign(nameAttribute(n), v.kind);
            readProps(n, v.props, kViewProps);
            if (v.props.boolean(QStringLiteral("Active"))) {
                defer([&t, viewIndex] { t.views[viewIndex].active = true; });
            }
            enter("ViewMechList");
            forEachListItem("MechSort", [&](xmlNode* m, const QString& mechKind) {
                const int k = kindIndex(mechKind, kMechanismKinds);
                DatSObject mech;
                mech.kind = QLatin1String(kMechanismKinds[k]);
                readProps(m, mech.props, kMechProps);
                switch (k) {
                case 0:
                    readProps(m, mech.props, kMechSortProps);
                    readFlags(m, mech.props, kSortFlags);
                    break;
                case 1:
                    readFlags(m, mech.props, rowStateNames());
                    break;
                case 2:
                    readProps(m, mech.props, kMechRangeProps);
                    break;
                case 3:
                    readProps(m, mech.props, kMechFilterProps);
                    readFlags(m, mech.props, std::span<const char* const>(kSortFlags, 1)); // NoCase
                    readFlags(m, mech.props, std::span<const char* const>(kPartialFlag));
                    break;
                case 5:
                    readProps(m, mech.props, kMechRangeProps);
                    readProps(m, mech.props, kMechDetailsProps);
                    break;
                case 7:
                    readProps(m, mech.props, kMechRangeProps);
                    readProps(m, mech.props, kMechMasterProps);
                    break;
                default:
                    break;
                }
                TDatSView& view = t.views[viewIndex];
                const bool active = mech.props.boolean(QStringLiteral("Active"));
                view.mechanisms.push_back(std::move(mech));
                view.mechanismActive.push_back(active);
                if (active) {
                    const std::size_t mechIndex = view.mechanisms.size() - 1;
                    defer([&t, viewIndex, mechIndex] { t.views[viewIndex].mechanismActive[mechIndex] = true; });
                }
            });
            leave();
            enter("AggregateList");
            NameList aggregateNames;
            forEachListItem("Aggregate", [&](xmlNode* a, const QString& aggKind) {
                kindIndex(aggKind, std::span<const char* const>(kAggregateKind));
                DatSObject agg;
                agg.kind = QStringLiteral("Aggregate");
                agg.name = nameAttribute(a).value_or(QString());
                readProps(a, agg.props, kAggregateProps);
                TDatSView& view = t.views[viewIndex];
                const bool active = agg.props.boolean(QStringLiteral("Active"));
                view.aggregates.push_back(std::move(agg));
                view.aggregateActive.push_back(false);
                if (active) {
                    const std::size_t aggIndex = view.aggregates.size() - 1;
                    defer([&t, viewIndex, aggIndex] { t.views[viewIndex].aggregateActive[aggIndex] = true; });
                }
            });
            leave();
        });
        leave();
    }

    // --- rows --------------------------------------------------------------

    void readRows(TDatSTable& t) {
        const char* listName = version_ <= 9 ? "TableRowList" : "RowList";
        xmlNode* list = next();
        if (!elementNamed(list, listName) && !(version_ == 9 && elementNamed(list, "TableRowList_Updates"))) {
            throw dserr::cannotReadObject(QLatin1String(listName));
        }
        enterNode(list);
        // Bulk loading: no constraint checks and no views while rows arrive.
        const bool enforce = t.enforceConstraints;
        t.enforceConstraints = false;
        t.bulkLoading = true;
        const char* rowName = (version_ == 3 || version_ == 4) ? "DatSRow" : "Row";
        prepareColumns(t);
        t.rows.reserve(t.rows.size() + xmlChildElementCount(list));
        while (xmlNode* n = next()) {
            if (!elementNamed(n, rowName)) {
                throw dserr::cannotReadObject(QLatin1String(rowName));
            }
            enterNode(n);
            readRow(t, n);
            leave();
        }
        leave();
        t.bulkLoading = false;
        t.enforceConstraints = enforce;
        if (version_ >= 15 && !parentRefColumns_.empty()) {
            defer([this, &t] { linkParentRows(t); });
        }
    }

    void prepareColumns(const TDatSTable& t) {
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

    void readRow(TDatSTable& t, xmlNode* n) {
        for (const TDatSColumn& c : t.columns) {
            if (c.dataType == FieldType::dtUnknown) {
                throw dserr::columnTypeUnknown(c.name);
            }
        }
        t.rows.emplace_back();
        TDatSRow& row = t.rows.back();
        readRowAttributes(n, row);
        if (enterIf("Exception")) {
            if (xmlNode* e = next()) {
                if (e->type != XML_ELEMENT_NODE) {
                    throw dserr::cannotReadObject(QStringLiteral("Exception"));
                }
                const int k = kindIndex(decodedName(e), kRowErrorKinds);
                enterNode(e);
                PropertyBag bag;
                readProps(e, bag, kRowErrorProps);
                row.error = RowError{QLatin1String(kRowErrorKinds[k]), bag.integer(QStringLiteral("FDCode")),
                                     bag.text(QStringLiteral("Message")), bag.text(QStringLiteral("FDObjName"))};
                leave();
            }
            leave();
        }
        static constexpr const char* kVersionNames[] = {"Original", "Current", "Proposed"};
        for (int slot = 0; slot < TDatSRow::kVersionSlots; ++slot) {
            if (xmlNode* v = enterIf(kVersionNames[slot])) {
                row.versions[slot] = readVersion(t, v);
                leave();
            }
        }
        // The next row ID and the auto-increment counters follow the rows seen.
        t.nextRowId = std::max<std::int64_t>(t.nextRowId, std::int64_t(row.rowId) + 1);
        if (const RowVersion* visible = row.visibleVersion()) {
            for (std::size_t i = 0; i < t.columns.size(); ++i) {
                const TDatSColumn& c = t.columns[i];
                if (!c.autoIncrement) {
                    continue;
                }
                std::optional<std::int64_t> v;
                if (const auto* s = std::get_if<std::int64_t>(&(*visible)[i])) {
                    v = *s;
                } else if (const auto* u = std::get_if<std::uint64_t>(&(*visible)[i])) {
                    v = static_cast<std::int64_t>(*u);
                }
                auto& counter = t.autoIncrementCounters[i];
                if (v) {
                    counter =
                        !counter ? *v : (c.autoIncrementStep >= 1 ? std::max(*counter, *v) : std::min(*counter, *v));
                }
            }
        }
    }

    void readRowAttributes(const xmlNode* n, TDatSRow& row) {
        // Read directly: the row's three attributes are on the hot path.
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
        row.state = state("RowState", RowState::rsUnchanged);
        row.priorState = state("RowPriorState", RowState::rsDetached);
    }

    RowVersion readVersion(const TDatSTable& t, xmlNode* n) {
        RowVersion values(t.columns.size());
        for (const std::size_t i : attributeColumns_) {
            const TDatSColumn& c = t.columns[i];
            if (const xmlAttr* a = findAttribute(n, c.xmlName.constData())) {
                std::optional<QByteArray> ascii;
                if (c.dataType == FieldType::dtAnsiString && (ascii = asciiAttribute(a))) {
                    values[i] = std::move(*ascii);
                } else {
                    values[i] = parseValue(c.dataType, attributeText(a), version_);
                }
                fitText(t, c, values[i]);
            }
        }
        if (version_ >= 15) {
            for (const std::size_t i : parentRefColumns_) {
                const TDatSColumn& c = t.columns[i];
                if (const xmlAttr* a = findAttribute(n, c.xmlName.constData())) {
                    values[i] = parseValue(c.dataType, attributeText(a), version_);
                }
            }
        }
        for (const std::size_t i : elementColumns_) {
            const TDatSColumn& c = t.columns[i];
            xmlNode* e = next();
            if (e == nullptr || e->type != XML_ELEMENT_NODE || !asciiCaseEqual(decodedName(e), c.name)) {
                continue; // no element: NULL
            }
            enterNode(e);
            values[i] = blobValue(c.dataType, readRawData(e));
            leave();
        }
        return values;
    }

    // The hexadecimal bytes of a blob element: its last CDATA section.
    QByteArray readRawData(const xmlNode* e) {
        const xmlNode* cdata = nullptr;
        for (const xmlNode* c = e->children; c != nullptr; c = c->next) {
            if (c->type == XML_CDATA_SECTION_NODE) {
                cdata = c;
            }
        }
        if (cdata == nullptr) {
            throw dserr::cannotReadRawData(QString::fromUtf8(reinterpret_cast<const char*>(e->name)));
        }
        const char* hex = reinterpret_cast<const char*>(cdata->content);
        return decodeHex(QByteArrayView(hex, hex != nullptr ? qsizetype(std::strlen(hex)) : 0));
    }

    // A text longer than its column: error 32, or cut where the table cuts.
    // A column without a size has no limit.
    static void fitText(const TDatSTable& t, const TDatSColumn& c, Value& v) {
        if (!isTextType(c.dataType) || c.size <= 0) {
            return;
        }
        const auto check = [&](auto& text) {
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

    void linkParentRows(TDatSTable& t) {
        const int self = store_.tableIndex(t.name);
        int parent = -1;
        for (const TDatSRelation& r : store_.relations) {
            if (store_.tableIndex(r.props.text(QStringLiteral("ChildTable"))) == self) {
                parent = store_.tableIndex(r.props.text(QStringLiteral("ParentTable")));
                break;
            }
        }
        if (parent < 0) {
            return;
        }
        const TDatSTable& p = *store_.tables[std::size_t(parent)];
        for (TDatSRow& row : t.rows) {
            const RowVersion* v = row.visibleVersion();
            if (v == nullptr) {
                continue;
            }
            for (std::size_t i = 0; i < t.columns.size(); ++i) {
                if (const auto* ref = std::get_if<RowRef>(&(*v)[i])) {
                    for (std::size_t k = 0; k < p.rows.size(); ++k) {
                        if (p.rows[k].rowId == ref->rowId) {
                            row.parentRow = static_cast<std::int64_t>(k);
                            break;
                        }
                    }
                }
            }
        }
    }

    // --- journal -----------------------------------------------------------

    TDatSJournal readJournal(const xmlNode* n, bool managerLevel) {
        TDatSJournal j;
        PropertyBag bag;
        readProps(n, bag, kJournalProps);
        j.savePoint = bag.longWord(QStringLiteral("SavePoint"));
        const bool wrapped = version_ >= 11;
        if (wrapped) {
            enter("Changes");
        }
        while (xmlNode* c = next()) {
            if (!elementNamed(c, "Change")) {
                throw dserr::cannotReadObject(QStringLiteral("Change"));
            }
            enterNode(c);
            JournalChange change;
            if (managerLevel) {
                change.tableIndex = parseInteger(attribute(c, "TabID").value_or(QStringLiteral("-1")));
            }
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
                if (c.tableIndex < 0 || std::size_t(c.tableIndex) >= store_.tables.size()) {
                    continue;
                }
                t = store_.tables[std::size_t(c.tableIndex)].get();
            }
            for (TDatSRow& row : t->rows) {
                if (row.rowId == c.rowId) {
                    row.pendingChange = true;
                    row.changeNumber = c.changeNumber;
                    break;
                }
            }
        }
    }

    static constexpr const char* kTableKind[] = {"Table"};
    static constexpr const char* kColumnKind[] = {"Column"};
    static constexpr const char* kViewKind[] = {"View"};
    static constexpr const char* kAggregateKind[] = {"Aggregate"};
    static constexpr const char* kRelationKind[] = {"Relation"};
    static constexpr const char* kPartialFlag[] = {"Partial"};

    TDatSManager& store_;
    StoreItems items_;
    int version_ = 15;
    std::vector<Frame> stack_;
    std::vector<std::function<void()>> deferred_;
    std::vector<std::size_t> attributeColumns_;
    std::vector<std::size_t> parentRefColumns_;
    std::vector<std::size_t> elementColumns_;
};

} // namespace

void TXMLStorage::LoadFromFile(const QString& path, TDatSManager& store, StoreItems items) {
    int error = 0;
    const std::unique_ptr<platform::InputFile> file = platform::InputFile::open(probes::nativePath(path), error);
    if (!file) {
        throw fileError("open", path, error);
    }
    FileSource source{file.get()};
    DocPtr doc;
    try {
        doc = parse(&FileSource::read, &source, path);
    } catch (const Error&) {
        if (source.failed) {
            throw fileError("read", path, file->lastError());
        }
        throw;
    }
    Reader(store, items).run(doc.get());
}

void TXMLStorage::LoadFromBytes(QByteArrayView document, const QString& sourceName, TDatSManager& store,
                                StoreItems items) {
    MemorySource source{document};
    const DocPtr doc = parse(&MemorySource::read, &source, sourceName);
    Reader(store, items).run(doc.get());
}

} // namespace korekta::reg
