#include "platform/vcl/Xml_doc.h"

#include "platform/win/Xml_text.h"

#include <expat.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <new>
#include <span>

namespace {

pugi::xml_node nodeOf(pugi::xml_node_struct* n) {
    return pugi::xml_node(n);
}

std::string utf8(const UnicodeString& s) {
    return s.toUtf8();
}

// A value as the document holds it: pugixml writes any character it is given, also those XML forbids,
// which would leave a document that no reader takes.
std::string value(const UnicodeString& s) {
    return win::xmlText(s.toUtf8());
}

bool isChildNode(const pugi::xml_node& n) {
    return n.type() == pugi::node_element || n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

[[noreturn]] void conversionFailed(const UnicodeString& name, const UnicodeString& text, const char* type) {
    throw EConvertError(u"Attribute \"" + name + u"\": '" + text + u"' is not a valid " +
                        UnicodeString::fromUtf8(type));
}

constexpr std::string_view CarriageReturn = "&#13;";

int32_t asInt(const UnicodeString& name, const UnicodeString& text) {
    try {
        return StrToInt(text);
    } catch (const EConvertError&) {
        conversionFailed(name, text, "integer value");
    }
}

uint32_t asUInt(const UnicodeString& name, const UnicodeString& text) {
    try {
        uint64_t v = StrToUInt64(text);
        if (v > UINT32_MAX)
            throw EConvertError(text);
        return uint32_t(v);
    } catch (const EConvertError&) {
        conversionFailed(name, text, "unsigned integer value");
    }
}

[[noreturn]] void parseFailed(int line, int column, const char* why) {
    throw EDOMParseError(UnicodeString::fromUtf8(std::string("XML error at line ") + std::to_string(line) +
                                                 ", column " + std::to_string(column) + ": " + why));
}

// Line and column of a byte offset, for parse errors.
void lineAndColumn(std::string_view text, size_t offset, int& line, int& column) {
    line = 1;
    column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

// Hands what pugixml writes to the stream, with each carriage return as a character reference: pugixml
// writes one raw in element text, where every reader takes it (with a line feed after it, or alone) for a
// line feed. Attribute values come with theirs already referenced, and no other node carries one: SetText
// makes a CDATA section only of a text without one, a parse turns those of CDATA into line feeds and keeps
// no comment.
class StreamWriter : public pugi::xml_writer {
public:
    explicit StreamWriter(TStream& stream) : stream_(stream) {}
    void write(const void* data, size_t size) override {
        std::string_view bytes(static_cast<const char*>(data), size);
        for (size_t cr; (cr = bytes.find('\r')) != std::string_view::npos; bytes.remove_prefix(cr + 1)) {
            stream_.Write(bytes.data(), int64_t(cr));
            stream_.Write(CarriageReturn.data(), int64_t(CarriageReturn.size()));
        }
        stream_.Write(bytes.data(), int64_t(bytes.size()));
    }

private:
    TStream& stream_;
};

// The stream's bytes from its start. A stream in memory is read where it is: a project's entry can take a
// good part of the memory; another is read into `copy`.
std::string_view bytesIn(TStream& stream, std::string& copy) {
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream))
        return {reinterpret_cast<const char*>(memory->Memory()), size_t(memory->Size())};
    copy.resize(size_t(stream.Size()));
    stream.SetPosition(0);
    if (!copy.empty())
        stream.Read(copy.data(), int64_t(copy.size()));
    return copy;
}

constexpr std::string_view Declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
constexpr unsigned SaveFormat = pugi::format_raw | pugi::format_no_declaration;

} // namespace

UnicodeString IXMLNode::NodeName() const {
    return UnicodeString::fromUtf8(nodeOf(node_).name());
}

bool IXMLNode::IsElement() const {
    return nodeOf(node_).type() == pugi::node_element;
}

bool IXMLNode::HasAttribute(const UnicodeString& name) const {
    return node_ && nodeOf(node_).attribute(utf8(name).c_str());
}

UnicodeString IXMLNode::GetAttribute(const UnicodeString& name) const {
    if (!node_)
        return {};
    return UnicodeString::fromUtf8(nodeOf(node_).attribute(utf8(name).c_str()).value());
}

void IXMLNode::SetAttribute(const UnicodeString& name, const UnicodeString& value) {
    pugi::xml_node n = nodeOf(node_);
    std::string key = utf8(name);
    pugi::xml_attribute a = n.attribute(key.c_str());
    if (!a)
        a = n.append_attribute(key.c_str());
    a.set_value(::value(value).c_str());
}

void IXMLNode::SetAttribute(const UnicodeString& name, bool value) {
    SetAttribute(name, BoolToStr(value));
}
void IXMLNode::SetAttribute(const UnicodeString& name, int32_t value) {
    SetAttribute(name, IntToStr(value));
}
void IXMLNode::SetAttribute(const UnicodeString& name, uint32_t value) {
    SetAttribute(name, UIntToStr(value));
}
void IXMLNode::SetAttribute(const UnicodeString& name, int64_t value) {
    SetAttribute(name, IntToStr(value));
}
void IXMLNode::SetAttribute(const UnicodeString& name, uint64_t value) {
    SetAttribute(name, UIntToStr(value));
}

void IXMLNode::SetAttribute(const UnicodeString& name, double value) {
    TFormatSettings invariant;
    SetAttribute(name, FloatToStr(value, invariant));
}

bool IXMLNode::AttributeAsBool(const UnicodeString& name) const {
    UnicodeString text = GetAttribute(name);
    try {
        return StrToBool(text);
    } catch (const EConvertError&) {
        conversionFailed(name, text, "boolean value");
    }
}

int32_t IXMLNode::AttributeAsInt(const UnicodeString& name) const {
    return asInt(name, GetAttribute(name));
}

uint32_t IXMLNode::AttributeAsUInt(const UnicodeString& name) const {
    return asUInt(name, GetAttribute(name));
}

int64_t IXMLNode::AttributeAsInt64(const UnicodeString& name) const {
    UnicodeString text = GetAttribute(name);
    try {
        return StrToInt64(text);
    } catch (const EConvertError&) {
        conversionFailed(name, text, "integer value");
    }
}

uint64_t IXMLNode::AttributeAsUInt64(const UnicodeString& name) const {
    UnicodeString text = GetAttribute(name);
    try {
        return StrToUInt64(text);
    } catch (const EConvertError&) {
        conversionFailed(name, text, "unsigned integer value");
    }
}

double IXMLNode::AttributeAsDouble(const UnicodeString& name) const {
    UnicodeString text = GetAttribute(name);
    double value = 0;
    if (!TryStrToFloat(text, value))
        conversionFailed(name, text, "floating point value");
    return value;
}

bool IXMLNode::ReadAttribute(const UnicodeString& name, UnicodeString& field) const {
    if (!HasAttribute(name))
        return false;
    field = GetAttribute(name);
    return true;
}

bool IXMLNode::ReadAttribute(const UnicodeString& name, double& field) const {
    if (!HasAttribute(name))
        return false;
    field = AttributeAsDouble(name);
    return true;
}

int IXMLNode::ChildCount() const {
    int count = 0;
    for (pugi::xml_node c = nodeOf(node_).first_child(); c; c = c.next_sibling())
        if (isChildNode(c))
            ++count;
    return count;
}

IXMLNode IXMLNode::Child(int index) const {
    int i = 0;
    for (pugi::xml_node c = nodeOf(node_).first_child(); c; c = c.next_sibling())
        if (isChildNode(c) && i++ == index)
            return IXMLNode(document_, c.internal_object());
    return {};
}

IXMLNode IXMLNode::NextSibling() const {
    if (!node_)
        return {};
    for (pugi::xml_node c = nodeOf(node_).next_sibling(); c; c = c.next_sibling())
        if (isChildNode(c))
            return IXMLNode(document_, c.internal_object());
    return {};
}

IXMLNode IXMLNode::FindNode(const UnicodeString& name) const {
    if (!node_)
        return {};
    pugi::xml_node c = nodeOf(node_).child(utf8(name).c_str());
    return c ? IXMLNode(document_, c.internal_object()) : IXMLNode();
}

IXMLNode IXMLNode::AddChild(const UnicodeString& name) {
    pugi::xml_node c = nodeOf(node_).append_child(utf8(name).c_str());
    return IXMLNode(document_, c.internal_object());
}

void IXMLNode::RemoveChild(const IXMLNode& child) {
    nodeOf(node_).remove_child(nodeOf(child.node_));
}

IXMLNode IXMLNode::ParentNode() const {
    pugi::xml_node p = nodeOf(node_).parent();
    return p && p.type() == pugi::node_element ? IXMLNode(document_, p.internal_object()) : IXMLNode();
}

UnicodeString IXMLNode::Text() const {
    std::string text;
    for (pugi::xml_node c = nodeOf(node_).first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text += c.value();
    return UnicodeString::fromUtf8(text);
}

void IXMLNode::SetText(const UnicodeString& text) {
    pugi::xml_node n = nodeOf(node_);
    for (pugi::xml_node c = n.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            n.remove_child(c);
        c = next;
    }
    if (text.empty())
        return;
    // Blanks alone written as they stand read as no text at all, since a parse keeps no white space
    // between elements: they go in a CDATA section, which every reader keeps. A carriage return among them
    // is written as a reference, which keeps the text as it is.
    bool blank = std::all_of(text.begin(), text.end(),
                             [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; });
    n.append_child(blank ? pugi::node_cdata : pugi::node_pcdata).set_value(value(text).c_str());
}

TXMLDocument::TXMLDocument() : document_(std::make_shared<pugi::xml_document>()) {}

TXMLDocument TXMLDocument::Create(const UnicodeString& rootName) {
    TXMLDocument d;
    d.CreateRoot(rootName);
    return d;
}

IXMLNode TXMLDocument::DocumentElement() const {
    pugi::xml_node root = document_->document_element();
    return root ? IXMLNode(document_, root.internal_object()) : IXMLNode();
}

IXMLNode TXMLDocument::CreateRoot(const UnicodeString& name) {
    document_->reset();
    pugi::xml_node root = document_->append_child(utf8(name).c_str());
    return IXMLNode(document_, root.internal_object());
}

void TXMLDocument::LoadFromStream(TStream& stream) {
    std::string copy;
    LoadFromXML(bytesIn(stream, copy));
}

void TXMLDocument::LoadFromXML(std::string_view text) {
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result result =
        document->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result || !document->document_element()) {
        int line, column;
        lineAndColumn(text, result ? text.size() : size_t(result.offset), line, column);
        parseFailed(line, column, result ? "no root element" : result.description());
    }
    document_ = std::move(document);
}

std::string TXMLDocument::SaveToXML() const {
    TMemoryStream stream;
    SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
}

void TXMLDocument::SaveToStream(TStream& stream) const {
    stream.Write(Declaration.data(), int64_t(Declaration.size()));
    StreamWriter writer(stream);
    document_->save(writer, "", SaveFormat, pugi::encoding_utf8);
}

TXMLPieceWriter::TXMLPieceWriter(TStream& stream) : stream_(stream) {
    stream_.Write(Declaration.data(), int64_t(Declaration.size()));
}

void TXMLPieceWriter::Open(const IXMLNode& element) {
    // The element alone is written "<name ...attributes/>": the start tag is that without its "/>".
    TMemoryStream tag;
    StreamWriter writer(tag);
    nodeOf(element.node_).print(writer, "", SaveFormat, pugi::encoding_utf8);
    if (nodeOf(element.node_).first_child() || tag.Size() < 2)
        throw Exception(u"TXMLPieceWriter: an element is opened before its children are written");
    stream_.Write(tag.Memory(), tag.Size() - 2);
    stream_.Write(">", 1);
    open_.push_back(nodeOf(element.node_).name());
}

void TXMLPieceWriter::Write(const IXMLNode& element) {
    StreamWriter writer(stream_);
    nodeOf(element.node_).print(writer, "", SaveFormat, pugi::encoding_utf8);
}

void TXMLPieceWriter::Close() {
    std::string end = "</" + open_.back() + ">";
    open_.pop_back();
    stream_.Write(end.data(), int64_t(end.size()));
}

const char* TXMLAttributes::Find(std::string_view name) const {
    for (size_t k = 0; k < count_; ++k) {
        size_t i = (next_ + k) % count_;
        if (pairs_[2 * i] == name) {
            next_ = i + 1;
            return pairs_[2 * i + 1];
        }
    }
    return nullptr;
}

UnicodeString TXMLAttributes::Get(std::string_view name) const {
    const char* value = Find(name);
    return value ? UnicodeString::fromUtf8(value) : UnicodeString();
}

bool TXMLAttributes::Read(std::string_view name, int32_t& field) const {
    const char* value = Find(name);
    if (value)
        field = asInt(UnicodeString::fromUtf8(name), UnicodeString::fromUtf8(value));
    return value != nullptr;
}

bool TXMLAttributes::Read(std::string_view name, uint32_t& field) const {
    const char* value = Find(name);
    if (value)
        field = asUInt(UnicodeString::fromUtf8(name), UnicodeString::fromUtf8(value));
    return value != nullptr;
}

bool TXMLAttributes::Read(std::string_view name, double& field) const {
    const char* value = Find(name);
    if (!value)
        return false;
    if (!TryStrToFloat(std::string_view(value), field))
        conversionFailed(UnicodeString::fromUtf8(name), UnicodeString::fromUtf8(value),
                         "floating point value");
    return true;
}

namespace {

// One run of expat over a document, handing its nodes to the handler as a TXMLDocument holds them. A
// handler's exception stops the run and is raised again once expat has returned, never through it.
class ReaderRun {
public:
    // The document is the pieces one after the other.
    ReaderRun(std::span<const std::string_view> pieces, TXMLReader::Handler& handler)
        : pieces_(pieces), handler_(handler), parser_(XML_ParserCreate(nullptr)) {
        if (!parser_)
            throw std::bad_alloc();
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &ReaderRun::start, &ReaderRun::end);
        XML_SetCharacterDataHandler(parser_, &ReaderRun::characters);
        XML_SetCdataSectionHandler(parser_, &ReaderRun::cdataStart, &ReaderRun::cdataEnd);
        XML_SetCommentHandler(parser_, &ReaderRun::comment);
        XML_SetProcessingInstructionHandler(parser_, &ReaderRun::instruction);
    }
    ~ReaderRun() { XML_ParserFree(parser_); }
    ReaderRun(const ReaderRun&) = delete;
    ReaderRun& operator=(const ReaderRun&) = delete;

    // Expat copies what it is given into a buffer of its own before it parses it: given in small pieces,
    // the document is not held twice, nor a megabyte of it by each of the readers of its parts.
    void run() {
        size_t left = 0;
        for (std::string_view piece : pieces_)
            left += piece.size();
        size_t piece = 0, from = 0;
        do {
            while (piece + 1 < pieces_.size() && from == pieces_[piece].size()) {
                ++piece;
                from = 0;
            }
            size_t part =
                std::min<size_t>(pieces_.empty() ? 0 : pieces_[piece].size() - from, size_t(64) << 10);
            left -= part;
            XML_Status status =
                XML_Parse(parser_, part ? pieces_[piece].data() + from : "", int(part), left == 0);
            from += part;
            if (failure_)
                std::rethrow_exception(failure_);
            if (status != XML_STATUS_OK)
                parseFailed(int(XML_GetCurrentLineNumber(parser_)),
                            int(XML_GetCurrentColumnNumber(parser_)) + 1,
                            XML_ErrorString(XML_GetErrorCode(parser_)));
        } while (left > 0);
    }

private:
    static ReaderRun& of(void* data) { return *static_cast<ReaderRun*>(data); }

    // Calls the handler unless an earlier call failed; a failure stops expat.
    template <typename F> void guarded(F&& call) {
        if (failure_)
            return;
        try {
            call();
        } catch (...) {
            failure_ = std::current_exception();
            XML_StopParser(parser_, XML_FALSE);
        }
    }

    // Hands over the character data met since the last markup as one text node, unless it is white space
    // alone as written, which a document does not keep.
    void flush() {
        if (kept_)
            guarded([&] { handler_.Text(text_); });
        text_.clear();
        kept_ = false;
    }

    // Whether the character data now handed over was written as a reference ("&#10;"): white space so
    // written is kept.
    bool fromReference() const {
        XML_Index at = XML_GetCurrentByteIndex(parser_);
        if (at < 0)
            return false;
        // A document in UTF-16 has a zero byte beside each ASCII character.
        char here = byteAt(size_t(at));
        return here == '&' || (here == '\0' && byteAt(size_t(at) + 1) == '&');
    }
    // The document's byte at that index; a zero past its end.
    char byteAt(size_t at) const {
        for (std::string_view piece : pieces_) {
            if (at < piece.size())
                return piece[at];
            at -= piece.size();
        }
        return '\0';
    }

    static void XMLCALL start(void* data, const XML_Char* name, const XML_Char** attributes) {
        ReaderRun& run = of(data);
        run.flush();
        run.guarded([&] { run.handler_.StartElement(name, TXMLAttributes(attributes)); });
    }
    static void XMLCALL end(void* data, const XML_Char*) {
        ReaderRun& run = of(data);
        run.flush();
        run.guarded([&] { run.handler_.EndElement(); });
    }
    static void XMLCALL characters(void* data, const XML_Char* text, int length) {
        ReaderRun& run = of(data);
        std::string_view piece(text, size_t(length));
        run.text_.append(piece);
        if (!run.kept_ && !run.cdata_)
            run.kept_ = piece.find_first_not_of(" \t\r\n") != std::string_view::npos || run.fromReference();
    }
    static void XMLCALL cdataStart(void* data) {
        ReaderRun& run = of(data);
        run.flush();
        run.cdata_ = true;
    }
    // A CDATA section is a node of its own, also when it is empty or white space alone.
    static void XMLCALL cdataEnd(void* data) {
        ReaderRun& run = of(data);
        run.cdata_ = false;
        run.kept_ = true;
        run.flush();
    }
    static void XMLCALL comment(void* data, const XML_Char*) { of(data).flush(); }
    static void XMLCALL instruction(void* data, const XML_Char*, const XML_Char*) { of(data).flush(); }

    std::span<const std::string_view> pieces_;
    TXMLReader::Handler& handler_;
    XML_Parser parser_;
    std::exception_ptr failure_;
    std::string text_;
    bool kept_ = false;
    bool cdata_ = false;
};

} // namespace

void TXMLReader::Parse(std::string_view document, Handler& handler) {
    Parse(std::span<const std::string_view>(&document, 1), handler);
}

void TXMLReader::Parse(std::span<const std::string_view> pieces, Handler& handler) {
    ReaderRun run(pieces, handler);
    run.run();
}

void TXMLReader::Parse(TStream& stream, Handler& handler) {
    std::string copy;
    Parse(bytesIn(stream, copy), handler);
}

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || (c & 0x80);
}

// The length of the name at the start of the text.
size_t nameLength(std::string_view text) {
    if (text.empty() || !isNameStart(text[0]))
        return 0;
    size_t n = 1;
    while (n < text.size() && !isSpace(text[n]) && text[n] != '>' && text[n] != '/' && text[n] != '=')
        ++n;
    return n;
}

// Whether the declaration leaves the document in UTF-8: it names no encoding, or that one.
bool declaresUtf8(std::string_view declaration) {
    size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return true;
    at = declaration.find_first_of("\"'", at);
    if (at == std::string_view::npos || at + 6 >= declaration.size())
        return false;
    std::string name(declaration.substr(at + 1, 5));
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::toupper(c)); });
    return name == "UTF-8" && declaration[at + 6] == declaration[at];
}

} // namespace

TXMLParts::TXMLParts(TStream& stream, size_t parts, size_t smallest) : document_(bytesIn(stream, owned_)) {
    cut(parts, smallest);
}

void TXMLParts::cut(size_t parts, size_t smallest) {
    std::string_view d = document_;
    if (parts < 2 || d.size() < 2 * smallest)
        return;
    size_t at = d.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (d.substr(at).starts_with("<?xml")) {
        size_t end = d.find("?>", at);
        if (end == std::string_view::npos || !declaresUtf8(d.substr(at, end - at)))
            return;
        at = end + 2;
    }
    while (at < d.size() && isSpace(d[at]))
        ++at;
    // The root's start tag, to its '>' outside any quoted value (a value may hold a '>').
    if (at >= d.size() || d[at] != '<')
        return;
    size_t rootName = nameLength(d.substr(at + 1));
    if (!rootName)
        return;
    size_t headEnd = at + 1 + rootName;
    for (char quote = 0; headEnd < d.size() && (quote || d[headEnd] != '>'); ++headEnd)
        if (quote ? d[headEnd] == quote : d[headEnd] == '"' || d[headEnd] == '\'')
            quote = quote ? 0 : d[headEnd];
    if (headEnd >= d.size() || d[headEnd - 1] == '/')
        return;
    // Its end tag closes the document, white space alone after it.
    size_t last = d.find_last_not_of(" \t\r\n");
    size_t tail = d.rfind("</", last);
    if (last == std::string_view::npos || d[last] != '>' || tail == std::string_view::npos || tail <= headEnd)
        return;
    std::string_view closing = d.substr(tail + 2, last - tail - 2);
    if (!closing.starts_with(d.substr(at + 1, rootName)) ||
        closing.find_first_not_of(" \t\r\n", rootName) != std::string_view::npos)
        return;
    std::string_view body = d.substr(headEnd + 1, tail - headEnd - 1);
    size_t first = body.find('<');
    size_t childName = first == std::string_view::npos ? 0 : nameLength(body.substr(first + 1));
    if (!childName)
        return;
    std::string end = "</" + std::string(body.substr(first + 1, childName)) + ">";
    parts = std::min(parts, body.size() / smallest);
    size_t from = 0;
    for (size_t k = 1; k < parts && from < body.size(); ++k) {
        size_t found = body.find(end, std::max(from, body.size() / parts * k));
        if (found == std::string_view::npos)
            break;
        size_t cutAt = found + end.size();
        parts_.push_back(body.substr(from, cutAt - from));
        from = cutAt;
    }
    if (parts_.empty())
        return;
    parts_.push_back(body.substr(from));
    head_ = d.substr(at, headEnd + 1 - at);
    prologue_ = d.substr(0, headEnd + 1);
    tail_ = d.substr(tail, last + 1 - tail);
}

void TXMLParts::Parse(size_t part, TXMLReader::Handler& handler) const {
    // The first part begins as the document does, so that it raises what the declaration holds wrong.
    const std::string_view pieces[] = {part == 0 ? prologue_ : head_, parts_[part], tail_};
    TXMLReader::Parse(pieces, handler);
}
