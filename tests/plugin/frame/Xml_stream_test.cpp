// Objects stored as XML elements and documents, and the project-file entries over the host.
#include "platform/pelorin/Host.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Plx.h"
#include "plugin/frame/Xml_stream.h"
#include "tests/support/Fresh_host.h"

#include <gtest/gtest.h>

namespace {

// A stored object with one attribute and a default.
struct Sample : xml::Interface {
    int value = 0;
    bool failOnSave = false;
    // A Value that is no number raises here, and loadFromStream lets that through to its caller;
    // the failure test relies on it.
    void load(IXMLNode e) override { value = e.AttributeAsInt(u"Value"); }
    void save(IXMLNode e) const override {
        if (failOnSave)
            throw Exception(u"cannot save");
        e.SetAttribute(u"Value", int32_t(value));
    }
    UnicodeString tagName() const override { return u"Sample"; }
    // Decides whether saveChild writes the object at all: with value 0 no element appears.
    bool differsFromDefault() const override { return value != 0; }
};

TEST(XmlStreamTest, WholeObjectsRoundTripThroughStreams) {
    Sample a;
    a.value = 7;
    TMemoryStream stream;
    ASSERT_TRUE(xml::saveToStream(a, stream));
    std::string text(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    EXPECT_EQ(text, R"(<?xml version="1.0" encoding="UTF-8"?><Sample Value="7"/>)");
    Sample b;
    // The stream is not rewound between the two calls, so saving and loading must agree by
    // themselves that reading starts at the first byte.
    xml::loadFromStream(b, stream);
    EXPECT_EQ(b.value, 7);
}

TEST(XmlStreamTest, FailuresOfSaveHandBackTheirReasonAndOfLoadAreRaised) {
    Sample a;
    a.failOnSave = true;
    TMemoryStream stream;
    // Saving catches the exception and puts its message into reason, in a result that reads as
    // false. Loading has no such result and raises.
    xml::SaveResult failed = xml::saveToStream(a, stream);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.reason, "cannot save");
    TMemoryStream bad;
    bad.Write("<Sample", 7);
    Sample b;
    EXPECT_THROW(xml::loadFromStream(b, bad), EDOMParseError);
    TMemoryStream unconvertible;
    unconvertible.Write(R"(<Sample Value="x"/>)", 19);
    EXPECT_THROW(xml::loadFromStream(b, unconvertible), EConvertError);
}

TEST(XmlStreamTest, ChildrenAtDefaultAreNotWrittenAndLoadLeavesThemAlone) {
    TXMLDocument doc = TXMLDocument::Create(u"Parent");
    Sample atDefault, changed;
    changed.value = 3;
    xml::saveChild(atDefault, doc.DocumentElement());
    EXPECT_EQ(doc.DocumentElement().ChildCount(), 0);
    Sample target;
    target.value = 5;
    xml::loadChild(target, doc.DocumentElement());
    // A missing child means keep, not reset: the target stays at 5 and does not fall to the
    // default 0. Whoever loads into a used object has to reset it first if defaults are wanted.
    EXPECT_EQ(target.value, 5);
    xml::saveChild(changed, doc.DocumentElement());
    xml::loadChild(target, doc.DocumentElement());
    EXPECT_EQ(target.value, 3);
}

TEST(XmlStreamTest, ChildNodesWriteEveryIdSoItReadsBack) {
    TXMLDocument doc = TXMLDocument::Create(u"List");
    xml::ChildNodes nodes(doc.DocumentElement());
    // This is 2 to the 64th minus 2, beyond any signed 64-bit number; written as signed it would
    // become -2 and not read back.
    nodes.add("Id", 18446744073709551614ull);
    nodes.add("Id", 42);
    // Skipped because it has no name, which is why two children are expected and not three.
    nodes.add(nullptr, 1);
    IXMLNode root = doc.DocumentElement();
    ASSERT_EQ(root.ChildCount(), 2);
    EXPECT_EQ(StrToUInt64(root.Child(0).Text()), 18446744073709551614ull);
    EXPECT_EQ(root.Child(1).Text(), u"42");
    xml::ChildNodes none{IXMLNode()};
    none.add("Id", 1); // no element: nothing happens
}

struct Identity : library::Object {
    void load(IXMLNode) override {}
    void save(IXMLNode) const override {}
    UnicodeString tagName() const override { return u"Identity"; }
    std::unique_ptr<library::Object> newObject() const override { return std::make_unique<Identity>(); }
};

TEST(XmlStreamTest, StoredDefinitionsGetANewIdentity) {
    // The GUID and created are both set by construction alone; a created left at 0 would fail the
    // last check.
    Identity a;
    auto b = a.newObject();
    EXPECT_NE(a.guid, b->guid);
    EXPECT_TRUE(a.name.IsEmpty());
    EXPECT_GT(a.created, 40000.0);
}

class PlxTest : public ::testing::Test {
protected:
    void SetUp() override { id = testing_support::freshHost("test"); }
    void TearDown() override { host_api::unbind(); }
    int32_t id = 0;
};

TEST_F(PlxTest, EntriesAreWrittenAndReadUnderThePrefix) {
    PluginPLXWriter writer(id, u"Metrolis/");
    EXPECT_TRUE(writer.open(u"DataSheet.xml"));
    EXPECT_EQ(writer.write("<DataSheet/>", 12), 12);
    EXPECT_EQ(pelorin::host().projectEntries.count(u"Metrolis/DataSheet.xml"), 1u);
    PluginPLXReader reader(id, u"Metrolis/");
    // A missing entry only answers false, and the same reader can then open another name.
    EXPECT_FALSE(reader.open(u"exporter.xml"));
    ASSERT_TRUE(reader.open(u"DataSheet.xml"));
    std::string buffer(size_t(reader.size()), '\0');
    reader.read(buffer.data(), int32_t(buffer.size()));
    EXPECT_EQ(buffer, "<DataSheet/>");
}

TEST_F(PlxTest, ANullNameAsksNothing) {
    PluginPLXReader reader(id, u"Metrolis/");
    PluginPLXWriter writer(id, u"Metrolis/");
    // takeCalls hands over the host's call log and empties it. This first call drops what came
    // before, so the last check sees only what the two opens did.
    pelorin::host().takeCalls();
    EXPECT_FALSE(reader.open(nullptr));
    EXPECT_FALSE(writer.open(nullptr));
    EXPECT_TRUE(pelorin::host().takeCalls().empty());
}

} // namespace
