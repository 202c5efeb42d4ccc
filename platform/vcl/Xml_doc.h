// The class library's XML document, over which the plug-in stores its XML entries: a document of
// element nodes held by counted references. White-space-only text between elements is not kept.
// Attribute readers raise EConvertError for a text that does not convert, which ends a load.
#pragma once

#include "platform/vcl/Streams.h"
#include "platform/vcl/Sysutils.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
class xml_node_struct;
} // namespace pugi

// A text that is not a well-formed XML document; the message names the line and column.
class EDOMParseError : public Exception {
public:
    using Exception::Exception;
};

class IXMLNode {
public:
    IXMLNode() = default;
    explicit operator bool() const { return node_ != nullptr; }

    UnicodeString NodeName() const;
    bool IsElement() const;

    bool HasAttribute(const UnicodeString& name) const;
    // The attribute's text; an empty text when it is absent.
    UnicodeString GetAttribute(const UnicodeString& name) const;
    void SetAttribute(const UnicodeString& name, const UnicodeString& value);
    void SetAttribute(const UnicodeString& name, const char16_t* value) {
        SetAttribute(name, UnicodeString(value));
    }
    void SetAttribute(const UnicodeString& name, bool value); // "true" / "false"
    void SetAttribute(const UnicodeString& name, int32_t value);
    void SetAttribute(const UnicodeString& name, uint32_t value);
    void SetAttribute(const UnicodeString& name, int64_t value);
    void SetAttribute(const UnicodeString& name, uint64_t value);
    void SetAttribute(const UnicodeString& name, double value); // "." as the decimal point
    // Typed readers: an absent attribute or a text that does not convert raises EConvertError.
    bool AttributeAsBool(const UnicodeString& name) const;
    int32_t AttributeAsInt(const UnicodeString& name) const;
    uint32_t AttributeAsUInt(const UnicodeString& name) const;
    int64_t AttributeAsInt64(const UnicodeString& name) const;
    uint64_t AttributeAsUInt64(const UnicodeString& name) const;
    double AttributeAsDouble(const UnicodeString& name) const; // "." or the regional separator

    // Sets the field from the attribute when the element has it (a number that does not convert raises
    // EConvertError); an absent attribute leaves the field as it was. Answers whether it was present.
    bool ReadAttribute(const UnicodeString& name, UnicodeString& field) const;
    bool ReadAttribute(const UnicodeString& name, double& field) const;

    // Child nodes in document order: elements and non-blank text.
    int ChildCount() const;
    IXMLNode Child(int index) const;
    // The next child node of the same parent (element or non-blank text); a null node after the last.
    // Walking with it reads n children in n steps, where Child(i) takes i.
    IXMLNode NextSibling() const;
    // The first child element of that name; a null node when there is none.
    IXMLNode FindNode(const UnicodeString& name) const;
    IXMLNode AddChild(const UnicodeString& name);
    // Removes the child node with all it holds.
    void RemoveChild(const IXMLNode& child);
    IXMLNode ParentNode() const;

    // The element's text content (its text children joined).
    UnicodeString Text() const;
    void SetText(const UnicodeString& text);

private:
    friend class TXMLDocument;
    friend class TXMLPieceWriter;
    IXMLNode(std::shared_ptr<pugi::xml_document> document, pugi::xml_node_struct* node)
        : document_(std::move(document)), node_(node) {}
    std::shared_ptr<pugi::xml_document> document_;
    pugi::xml_node_struct* node_ = nullptr;
};

class TXMLDocument {
public:
    // An empty document.
    TXMLDocument();
    // A document with one root element of the name.
    static TXMLDocument Create(const UnicodeString& rootName);

    IXMLNode DocumentElement() const;
    IXMLNode CreateRoot(const UnicodeString& name);

    // Parses the stream from its start (the encoding from the document itself); raises EDOMParseError.
    void LoadFromStream(TStream& stream);
    void LoadFromXML(std::string_view text);
    // Writes the declaration (version 1.0, encoding UTF-8), then the root element, without indentation.
    void SaveToStream(TStream& stream) const;
    std::string SaveToXML() const;

private:
    std::shared_ptr<pugi::xml_document> document_;
};

// Writes one document into a stream piece by piece, for a document too large to hold whole as nodes: the
// declaration first, then the start tag of an element opened with its attributes, each inner element
// whole once it is built (and can then be removed), and the end tags. The bytes are those that
// TXMLDocument::SaveToStream writes for the same document whole.
class TXMLPieceWriter {
public:
    explicit TXMLPieceWriter(TStream& stream);
    // Writes the element's start tag; it has no child yet. Close writes its end tag.
    void Open(const IXMLNode& element);
    void Write(const IXMLNode& element);
    void Close();

private:
    TStream& stream_;
    std::vector<std::string> open_;
};

// An element's attributes as TXMLReader meets them: names and values in UTF-8, valid during the call
// that hands them over. The typed readers convert as IXMLNode's do, and raise the same errors.
class TXMLAttributes {
public:
    // Names and values in turn, ended by a null name.
    explicit TXMLAttributes(const char* const* pairs) : pairs_(pairs) {
        while (pairs_[2 * count_])
            ++count_;
    }
    // The attribute's value; null when the element has none of that name.
    const char* Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // An empty text when absent.
    UnicodeString Get(std::string_view name) const;
    // Set the field when the attribute is present (a number that does not convert raises EConvertError);
    // answer whether it was.
    bool Read(std::string_view name, int32_t& field) const;
    bool Read(std::string_view name, uint32_t& field) const;
    bool Read(std::string_view name, double& field) const;

private:
    const char* const* pairs_;
    size_t count_ = 0;
    // Where the next look-up starts: a reader asks for the attributes in the order in which the writer
    // wrote them, so each is found at once.
    mutable size_t next_ = 0;
};

// Reads a document as it stands, node by node, without building it: for a document too large to hold as
// nodes. It hands over what a TXMLDocument of the same text holds: elements, and the text child nodes
// (character data between two tags that is not white space alone as written, each CDATA section);
// comments and processing instructions are passed over. Character and entity references are resolved.
class TXMLReader {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void StartElement(std::string_view name, const TXMLAttributes& attributes) = 0;
        virtual void EndElement() = 0;
        // One text child node of the element open last, in UTF-8.
        virtual void Text(std::string_view text) = 0;
    };
    // Reads the whole text; a text that is no well-formed document raises EDOMParseError, and an exception
    // of the handler leaves as it was raised. The encoding is taken from the document itself.
    static void Parse(std::string_view document, Handler& handler);
    // The pieces one after the other, as one document.
    static void Parse(std::span<const std::string_view> pieces, Handler& handler);
    // The stream from its start; one in memory is read where it is.
    static void Parse(TStream& stream, Handler& handler);
};

// A large document whose root holds a long run of elements (records), cut into parts that can be read at
// once, each by a reader of its own: a part is read as a document of the root's start tag, a run of the
// root's content and the root's end tag. The cuts fall right after end tags of the name of the root's first
// element. Nothing checks that those close an element of the root: a cut elsewhere leaves an element
// unclosed, so that its part is no well-formed document and raises EDOMParseError when read, and the
// document is then to be read whole. A document with anything before its root but a declaration of UTF-8
// (a document type, a comment), in another encoding, with an empty root, or too small to be worth cutting,
// has no parts.
class TXMLParts {
public:
    // About `parts` parts of at least `smallest` bytes each; a stream in memory is read where it is.
    TXMLParts(TStream& stream, size_t parts, size_t smallest);
    // Its views may be of its own copy of the bytes.
    TXMLParts(const TXMLParts&) = delete;
    TXMLParts& operator=(const TXMLParts&) = delete;
    // The whole document.
    std::string_view Document() const { return document_; }
    size_t Count() const { return parts_.size(); }
    // Reads part i as TXMLReader::Parse reads a document.
    void Parse(size_t part, TXMLReader::Handler& handler) const;

private:
    void cut(size_t parts, size_t smallest);

    std::string owned_;                                  // the bytes of a stream not in memory
    std::string_view document_, prologue_, head_, tail_; // prologue_: to the end of the root's start tag
    std::vector<std::string_view> parts_;
};
