#include "core/register/xml_document.h"

#include "core/probes/probes.h"
#include "core/text/errors.h"
#include "platform/input_file.h"

#include <cstring>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

namespace korekta::reg::xml {
namespace {

constexpr std::size_t kReadBufferSize = 32 * 1024;
// Blank text between elements is never read, so the parser need not keep it (NOBLANKS);
// small texts are stored inside their nodes (COMPACT).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                              XML_PARSE_NOBLANKS | XML_PARSE_COMPACT;

// What one parse met: the external entity it asked for and its first error.
struct ParseTrouble {
    xmlParserCtxtPtr context = nullptr;
    QString refusedEntity;
    bool failed = false;
    int code = 0;
    QString message;
    int line = 0;
    int column = 0;
};
thread_local ParseTrouble* trouble = nullptr;

xmlParserInputPtr refuseExternalEntity(const char* url, const char* id, xmlParserCtxtPtr) {
    if (trouble != nullptr && trouble->refusedEntity.isEmpty()) {
        trouble->refusedEntity = QString::fromUtf8(url != nullptr ? url : (id != nullptr ? id : "?"));
    }
    return nullptr;
}

// Keeps the first fatal error (a document that is not well-formed); later
// ones are mostly its consequences. Errors the parser recovers from, such as
// an undeclared namespace prefix, do not count.
void keepFirstError(void*, xmlErrorPtr error) {
    if (trouble == nullptr || trouble->failed || error == nullptr || error->level < XML_ERR_FATAL) {
        return;
    }
    trouble->failed = true;
    trouble->code = error->code;
    trouble->message = QString::fromUtf8(error->message != nullptr ? error->message : "").trimmed();
    trouble->line = error->line;
    trouble->column = error->int2;
    const xmlParserInputPtr input = trouble->context != nullptr ? trouble->context->input : nullptr;
    if (trouble->line <= 0 && input != nullptr) {
        // Errors of the character conversion carry no position of their own.
        trouble->line = input->line;
        trouble->column = input->col;
    }
}

// Messages the parser prints outside its context would go to the standard
// error stream; the first error is what gets reported.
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

// Whether an error comes from one of the parser's hard limits rather than
// from the document's form.
bool isLimitError(const ParseTrouble& t) {
    const QString m = t.message.toLower();
    return t.code == XML_ERR_NO_MEMORY || m.contains(QLatin1String("too long")) ||
           m.contains(QLatin1String("too big")) || m.contains(QLatin1String("huge")) ||
           m.contains(QLatin1String("excessive depth")) || m.contains(QLatin1String("amplification"));
}

struct CtxtFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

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
};

int closeNothing(void*) {
    return 0;
}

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

xmlDocPtr parse(xmlInputReadCallback read, void* context, const QString& sourceName) {
    initialiseParser();
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt || ctxt->sax == nullptr) {
        throw Error(QStringLiteral("Out of memory while reading %1").arg(sourceName));
    }
    ctxt->sax->cdataBlock = separateCdataBlock;
    ctxt->sax->serror = keepFirstError;
    ParseTrouble seen;
    seen.context = ctxt.get();
    trouble = &seen;
    // Errors outside the parser's own domain (character conversion) reach
    // only the thread's structured handler.
    xmlSetStructuredErrorFunc(nullptr, keepFirstError);
    xmlDocPtr doc = xmlCtxtReadIO(ctxt.get(), read, closeNothing, context, nullptr, nullptr, kParseOptions);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    trouble = nullptr;
    if (!seen.refusedEntity.isEmpty()) {
        xmlFreeDoc(doc);
        throw Error(QStringLiteral("External entity [%1] is not allowed in %2").arg(seen.refusedEntity, sourceName));
    }
    if (doc == nullptr || ctxt->wellFormed == 0) {
        xmlFreeDoc(doc);
        if (!seen.failed) {
            seen.message = QStringLiteral("Document is not well-formed");
        }
        const QString where = QStringLiteral("(line %1, column %2)").arg(seen.line).arg(seen.column);
        if (isLimitError(seen)) {
            throw Error(QStringLiteral("A value is too large for the reader %1: %2").arg(where, seen.message));
        }
        throw Error(QStringLiteral("%1 %2").arg(seen.message, where));
    }
    return doc;
}

xmlNodePtr asNode(void* n) {
    return static_cast<xmlNodePtr>(n);
}

// Whether `a`'s name as written ("prefix:local" or "local") is `wanted`.
bool writtenNameIs(const xmlNs* ns, const xmlChar* local, QByteArrayView wanted) {
    const char* name = reinterpret_cast<const char*>(local);
    const std::size_t nameLength = std::strlen(name);
    if (ns == nullptr || ns->prefix == nullptr) {
        return QByteArrayView(name, qsizetype(nameLength)) == wanted;
    }
    const char* prefix = reinterpret_cast<const char*>(ns->prefix);
    const auto prefixLength = qsizetype(std::strlen(prefix));
    return wanted.size() == prefixLength + 1 + qsizetype(nameLength) && wanted.startsWith(QByteArrayView(prefix)) &&
           wanted[prefixLength] == ':' && wanted.sliced(prefixLength + 1) == QByteArrayView(name);
}

} // namespace

// --- Attribute ---------------------------------------------------------------

QString Attribute::text() const {
    const auto* a = static_cast<const xmlAttr*>(attribute_);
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

std::optional<QByteArray> Attribute::asciiText() const {
    const auto* a = static_cast<const xmlAttr*>(attribute_);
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

// --- Node ----------------------------------------------------------------------

NodeKind Node::kind() const {
    switch (asNode(node_)->type) {
    case XML_ELEMENT_NODE:
        return NodeKind::Element;
    case XML_TEXT_NODE:
        return NodeKind::Text;
    case XML_CDATA_SECTION_NODE:
        return NodeKind::CData;
    case XML_COMMENT_NODE:
        return NodeKind::Comment;
    case XML_PI_NODE:
        return NodeKind::ProcessingInstruction;
    case XML_ENTITY_REF_NODE:
        return NodeKind::EntityReference;
    default:
        return NodeKind::Other;
    }
}

QByteArray Node::name() const {
    const xmlNode* n = asNode(node_);
    if (n->name == nullptr) {
        return QByteArray();
    }
    const char* local = reinterpret_cast<const char*>(n->name);
    if (n->type == XML_ELEMENT_NODE && n->ns != nullptr && n->ns->prefix != nullptr) {
        return QByteArray(reinterpret_cast<const char*>(n->ns->prefix)) + ':' + local;
    }
    return QByteArray::fromRawData(local, qsizetype(std::strlen(local)));
}

Node Node::firstChild() const {
    return Node(asNode(node_)->children);
}

Node Node::nextSibling() const {
    return Node(asNode(node_)->next);
}

qsizetype Node::childElementCount() const {
    return qsizetype(xmlChildElementCount(asNode(node_)));
}

std::optional<Attribute> Node::attribute(QByteArrayView name) const {
    for (const xmlAttr* a = asNode(node_)->properties; a != nullptr; a = a->next) {
        if (writtenNameIs(a->ns, a->name, name)) {
            return Attribute(a);
        }
    }
    return std::nullopt;
}

QByteArrayView Node::content() const {
    const auto* text = reinterpret_cast<const char*>(asNode(node_)->content);
    return text == nullptr ? QByteArrayView() : QByteArrayView(text, qsizetype(std::strlen(text)));
}

// --- Document ----------------------------------------------------------------

struct Document::Tree {
    explicit Tree(xmlDocPtr parsed) : doc(parsed) {}
    xmlDocPtr doc;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    ~Tree() { xmlFreeDoc(doc); }
};

Document::Document(std::unique_ptr<Tree> tree) : tree_(std::move(tree)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::fromFile(const QString& path) {
    int error = 0;
    const std::unique_ptr<platform::InputFile> file = platform::InputFile::open(probes::nativePath(path), error);
    if (!file) {
        throw fileError("open", path, error);
    }
    FileSource source{file.get()};
    try {
        return Document(std::unique_ptr<Tree>(new Tree(parse(&FileSource::read, &source, path))));
    } catch (const Error&) {
        if (source.failed) {
            throw fileError("read", path, file->lastError());
        }
        throw;
    }
}

Document Document::fromBytes(QByteArrayView bytes, const QString& sourceName) {
    MemorySource source{bytes};
    return Document(std::unique_ptr<Tree>(new Tree(parse(&MemorySource::read, &source, sourceName))));
}

Node Document::top() const {
    return Node(reinterpret_cast<xmlNodePtr>(tree_->doc));
}

Node Document::root() const {
    return Node(xmlDocGetRootElement(tree_->doc));
}

} // namespace korekta::reg::xml
