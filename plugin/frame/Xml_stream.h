// Objects that store themselves as XML: the common contract, whole objects to and from streams, objects
// as child elements, the identity base of stored definitions and the child-node holder.
#pragma once

#include "platform/vcl/Xml_doc.h"

#include <memory>
#include <string>

namespace xml {

class Interface {
public:
    virtual ~Interface() = default;
    virtual void load(IXMLNode element) = 0;
    virtual void save(IXMLNode element) const = 0;
    virtual UnicodeString tagName() const = 0;
    // Whether the object differs from its freshly constructed state; one that does not is not written.
    virtual bool differsFromDefault() const { return true; }
};

// A new document whose root element is named after the object.
TXMLDocument newDocument(const Interface& object);
// The outcome of a save: saved, or why not (in the words of the system or of the object that failed).
struct [[nodiscard]] SaveResult {
    bool saved = true;
    std::string reason;
    explicit operator bool() const { return saved; }
};

// Saves the object as a whole document; a failure (no exception) hands back its reason.
SaveResult saveToStream(const Interface& object, TStream& stream);
// Loads the object from a whole document; a stream that is no XML and any error of the object's load
// are raised to the caller.
void loadFromStream(Interface& object, TStream& stream);
// Loads the object from the first child element named after it; without one the object is unchanged.
void loadChild(Interface& object, IXMLNode element);
// Adds a child element named after the object and saves into it, only when the object differs from its
// defaults.
void saveChild(const Interface& object, IXMLNode element);

// Holds one element and adds numbered children to it.
class ChildNodes {
public:
    explicit ChildNodes(IXMLNode element) : element_(std::move(element)) {}
    // Adds a child element of the name whose text is the number; ids are unsigned 64-bit, written in
    // decimal so that every id reads back as itself.
    void add(const char* name, uint64_t value);

private:
    IXMLNode element_;
};

} // namespace xml

namespace library {

// The base of stored definitions with an identity.
class Object : public xml::Interface {
public:
    Object();
    // A new object of the same class in its default state.
    virtual std::unique_ptr<Object> newObject() const = 0;

    UnicodeString name;
    TGUID guid;
    TDateTime created;
    bool flag = false;
};

} // namespace library
