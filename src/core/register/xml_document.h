#pragma once

// A dataset XML document parsed into a tree, safely: no network, no DTD
// loading, no external entity ever read, libxml2's own limits on entity
// expansion and text sizes. A document that is not well-formed is refused
// with the parser's first error and its line and column. This is the one
// place that knows the parser; the reader walks the tree through Node.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>

namespace korekta::reg::xml {

enum class NodeKind : std::uint8_t { Element, Text, CData, Comment, ProcessingInstruction, EntityReference, Other };

class Attribute {
public:
    // The value, character and entity references resolved.
    QString text() const;
    // The value as bytes when it is plain ASCII text; nothing otherwise.
    std::optional<QByteArray> asciiText() const;

private:
    friend class Node;
    explicit Attribute(const void* attribute) : attribute_(attribute) {}
    const void* attribute_;
};

// A node of the tree, or none; valid while its document lives.
class Node {
public:
    Node() = default;
    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const Node&) const = default;

    NodeKind kind() const;
    bool isElement() const { return node_ != nullptr && kind() == NodeKind::Element; }
    // The name as written, namespace prefix included ("x:Row").
    QByteArray name() const;
    Node firstChild() const;
    Node nextSibling() const;
    qsizetype childElementCount() const;
    // The attribute whose name as written (prefix included) is `name`.
    std::optional<Attribute> attribute(QByteArrayView name) const;
    // The text of a text or CDATA node.
    QByteArrayView content() const;

private:
    friend class Document;
    explicit Node(void* node) : node_(node) {}
    void* node_ = nullptr;
};

class Document {
public:
    // Reads the file through one 32 KiB buffer. Errors: the file error, the
    // parser's first error, a refused external entity.
    static Document fromFile(const QString& path);
    // The same for a document in memory; `sourceName` names it in errors.
    static Document fromBytes(QByteArrayView bytes, const QString& sourceName);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // The document itself, whose only element child is the root.
    Node top() const;
    Node root() const;

private:
    struct Tree;
    explicit Document(std::unique_ptr<Tree> tree);
    std::unique_ptr<Tree> tree_;
};

} // namespace korekta::reg::xml
