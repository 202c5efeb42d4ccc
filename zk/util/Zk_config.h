// A component whose published properties live in an XML file: read right after construction,
// written just before destruction, in the XML form of the class library's component streaming.
#pragma once

#include "platform/vcl/Classes.h"

class Xml_Tree_Node;
class Xml_Writer;

class ZK_config : public TComponent {
public:
    // No owner; the subclass's constructor sets the defaults, AfterConstruction then loads.
    explicit ZK_config(const UnicodeString& fileName);

    void AfterConstruction() override;
    void BeforeDestruction() override;

    // A non-empty name replaces the stored one. A file that does not parse is kept beside itself
    // as "<name>.bad" before it can ever be overwritten, and nothing is loaded. A file that exists but
    // cannot be read (or kept aside), or that is no regular file (a pipe, a device), is left as it is and
    // not opened: readError() says why, and save() then writes nothing, so the user's file is never
    // replaced by the defaults.
    void load(const UnicodeString& fileName = {});
    // A non-empty name replaces the stored one; an empty stored name writes nothing. The file is
    // written to a temporary file in its folder and renamed over the old one, so a failed save keeps
    // the previous file; saved() tells the outcome and saveError() the reason.
    void save(const UnicodeString& fileName = {});
    // The user declined to try a failed save again: no later save writes the file, also not the one at
    // destruction, until a load or a save under another name.
    void giveUpSaving() { givenUp_ = true; }

    virtual void xml_to_component(const Xml_Tree_Node* root);
    virtual void component_to_xml(Xml_Writer& out, int level);

    const UnicodeString& fileName() const { return fileName_; }
    bool saved() const { return saveError_.empty(); }
    const std::string& saveError() const { return saveError_; }
    // Empty when the file was read or did not exist.
    const std::string& readError() const { return readError_; }
    // The copy a damaged file was kept as by the last load, and why it did not parse; both empty when
    // nothing was kept aside.
    const UnicodeString& keptAside() const { return keptAside_; }
    const std::string& damage() const { return damage_; }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    // The names the settings files use, stored as small numbers by the reader.
    static const std::vector<std::string>& documentNames();

private:
    std::string xmlText(); // what a save writes now

    UnicodeString fileName_;
    std::string saveError_;
    std::string readError_;
    UnicodeString keptAside_;
    std::string damage_;
    // What the file holds as last read or saved, when a save would write just that: the plug-in saves at
    // unload, while it can still ask the user, and destruction then finds the same text and leaves the file
    // alone; a session that changed nothing writes nothing.
    std::string written_;
    bool givenUp_ = false;
};

// The XML form of a component's published properties, for any component.
void write_component_xml(Xml_Writer& out, const TComponent& component, int level);
void read_component_xml(const Xml_Tree_Node* element, TComponent& component);
