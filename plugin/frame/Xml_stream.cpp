/*
 * Moves objects to and from XML, leaving the content to each object's own load and save and naming
 * elements by its tagName. Whole-document saves turn standard exceptions into a SaveResult, while
 * loads let them through.
 */
#include "plugin/frame/Xml_stream.h"

namespace xml {

TXMLDocument newDocument(const Interface& object) {
    return TXMLDocument::Create(object.tagName());
}

SaveResult saveToStream(const Interface& object, TStream& stream) {
    try {
        TXMLDocument document = newDocument(object);
        object.save(document.DocumentElement());
        // The stream is touched only after the object has saved, so an object that fails to save
        // writes nothing.
        document.SaveToStream(stream);
        return {};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

void loadFromStream(Interface& object, TStream& stream) {
    TXMLDocument document;
    document.LoadFromStream(stream);
    object.load(document.DocumentElement());
}

void loadChild(Interface& object, IXMLNode element) {
    if (!element)
        return;
    // saveChild leaves out an object at its defaults, so load into a fresh object to get those
    // back.
    if (IXMLNode child = element.FindNode(object.tagName()))
        object.load(child);
}

void saveChild(const Interface& object, IXMLNode element) {
    if (!element || !object.differsFromDefault())
        return;
    object.save(element.AddChild(object.tagName()));
}

void ChildNodes::add(const char* name, uint64_t value) {
    if (!element_ || !name)
        return;
    element_.AddChild(UnicodeString::fromUtf8(name)).SetText(UIntToStr(value));
}

} // namespace xml

namespace library {

Object::Object() : created(Now()) {
    CreateGUID(guid);
}

} // namespace library
