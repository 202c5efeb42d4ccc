// The class library's XML document, over which the plug-in stores its XML entries: a document of
// element nodes held by counted references. White-space-only text between elements is not kept.
// Attribute readers raise EConvertError for a text that does not convert, which ends a load.
#pragma once

#include "platform/vcl/Streams.h"
#include "platform/vcl/Sysutils.h"

#include <memory>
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
