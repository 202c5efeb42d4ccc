// The library's XML reader and writer.
#include "zk/util/Xml_simple_dom.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

struct Parsed {
    std::unique_ptr<Xml_Tree> tree = std::make_unique<Xml_Tree>(std::vector<std::string>{
        "Aktywny", "encoding", "Name", "Item", "Items", "Object", "Property", "Type", "version", "xml"});
    bool ok = false;
    Xml_Tree_Node* root() const { return tree->root(); }
};

Parsed parse(std::string_view text) {
    Parsed p;
    p.ok = p.tree->parse_memory(text.data(), text.size());
    return p;
}

std::string textOf(const Xml_Tree_Node* n) {
    return n && n->get_text() ? n->get_text() : "";
}

TEST(XmlReaderTest, ElementsAttributesAndTexts) {
    Parsed p = parse("<a x='1' y='two'/>");
    ASSERT_TRUE(p.ok) << p.tree->error();
    EXPECT_STREQ(p.root()->get_name(), "a");
    EXPECT_EQ(p.root()->attribute_count(), 2);
    EXPECT_STREQ(p.root()->get_attribute("y"), "two");
    EXPECT_EQ(p.root()->get_attribute("Y"), nullptr);
    EXPECT_EQ(p.root()->get_integer_attribute("x", 7), 1);
    EXPECT_EQ(p.root()->get_integer_attribute("z", 7), 7);
    EXPECT_EQ(p.root()->get_text(), nullptr);

    p = parse("<a>  Hello &amp; bye&#33;&LT;</a>");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(textOf(p.root()), "Hello & bye!<");

    p = parse("<a>one<b/>two</a>");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(textOf(p.root()), "one"); // text after a child element is not kept
    EXPECT_STREQ(p.root()->first()->get_name(), "b");

    p = parse("<a>x\ny</a>");
    EXPECT_EQ(textOf(p.root()), "x\r\ny");
    p = parse("<a v=\"p\tq\nr\"/>");
    EXPECT_STREQ(p.root()->get_attribute("v"), "p q\r\nr");
    p = parse("<a>ok</A>");
    EXPECT_TRUE(p.ok);
}

TEST(XmlReaderTest, PrologueCommentsCdataAndNames) {
    Parsed p =
        parse("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE x>\n<!-- note -->\n"
              "<Object Name=\"n\"><Property Type=\"1\"><![CDATA[a<b\nc]]></Property><Other/></Object>");
    ASSERT_TRUE(p.ok) << p.tree->error();
    Xml_Tree_Node* root = p.root();
    EXPECT_STREQ(root->get_name(), "Object");
    EXPECT_EQ(root->get_name_id(), 5); // from the index
    EXPECT_EQ(root->attribute_count(), 1);
    Xml_Tree_Node* prop = root->first();
    Xml_Tree_Node* cdata = prop->first();
    ASSERT_NE(cdata, nullptr);
    EXPECT_TRUE(cdata->is_cdata());
    EXPECT_EQ(textOf(cdata), "a<b\nc");
    EXPECT_STREQ(prop->following()->get_name(), "Other");
    EXPECT_EQ(prop->following()->get_name_id(), -1);
    EXPECT_EQ(p.tree->count, 4);
    EXPECT_EQ(root->dump(), 3);

    p = parse("<a>one<!-- skipped -->two<b/></a>");
    ASSERT_TRUE(p.ok) << p.tree->error();
    EXPECT_EQ(textOf(p.root()), "onetwo");
    EXPECT_STREQ(p.root()->first()->get_name(), "b");
    EXPECT_EQ(p.root()->first()->following(), nullptr);
}

TEST(XmlReaderTest, EncodingsAndCharacterReferences) {
    EXPECT_EQ(textOf(parse("<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><a>\xA1</a>").root()), "\xA5");
    EXPECT_EQ(textOf(parse("<a>\xC5\x81</a>").root()), "\xA3");
    EXPECT_EQ(textOf(parse("<?xml version=\"1.0\" encoding=\"none\"?><a>\xC5\x81</a>").root()), "\xC5\x81");
    // References decode to the code page's letter, not to the low byte of the number.
    EXPECT_EQ(textOf(parse("<a>&#321;&#x142;&#X104;&#20013;&#65;&#0;</a>").root()), "\xA3\xB3\xA5?A");
    EXPECT_EQ(textOf(parse("<a>\xC5\x81&#x141;\xC5\x82</a>").root()), "\xA3\xA3\xB3");
    EXPECT_STREQ(parse("<a v='&#x17B;&#99999999999;'/>").root()->get_attribute("v"), "\xAF?");
}

TEST(XmlReaderTest, ErrorsNameLineAndColumn) {
    struct Case {
        const char* xml;
        const char* error;
    } cases[] = {
        {"", "Missing end tag near line 0, column 0\n"},
        {"<a x=1/>", "Error in attribute processing near line 0, column 6\n"},
        {"<a x y='1'/>", "Error in attribute processing near line 0, column 6\n"},
        {"<a/x>", "Expected > for tag <a/> near line 0, column 4\n"},
        {"<a>\n</a >", "Mismatched close tag near line 1, column 5\n"},
        {"<a>&nbsp;</a>", "Unknown entity: nbsp; near line 0, column 9\n"},
        {"<a>\r\n<b>", "Missing end tag near line 1, column 3\n"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.xml);
        EXPECT_FALSE(p.ok) << c.xml;
        EXPECT_EQ(p.tree->error(), c.error) << c.xml;
    }
    // What was built before the error stays.
    Parsed p = parse("<a><b/><c>");
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.tree->count, 3);
    // Also the attributes read before an error inside a tag, and those of an element with children.
    p = parse("<a x='1' y='&bad;'");
    EXPECT_FALSE(p.ok);
    ASSERT_NE(p.root(), nullptr);
    EXPECT_EQ(p.root()->attribute_count(), 1);
    EXPECT_STREQ(p.root()->get_attribute("x"), "1");
    p = parse("<?xml version='1.0' encoding='none'?><Object a='1' b='2' c='3'><i k='v'/></Object>");
    ASSERT_TRUE(p.ok) << p.tree->error();
    EXPECT_EQ(p.root()->attribute_count(), 3);
    EXPECT_STREQ(p.root()->attribute_name(2), "c");
    EXPECT_STREQ(p.root()->first()->get_attribute("k"), "v");
}

// Plain tags, values and texts are read in one go; at the first byte that needs more (an entity, a
// line end, spaces around '=', a byte to convert, a close tag in other case) the reading goes on as for
// any tag, and the result is the same.
TEST(XmlReaderTest, TagsThatLeaveThePlainShapeMidwayReadWhole) {
    struct Case {
        const char* xml;
        const char* v; // the root's first attribute
        const char* w; // its second
        const char* text;
    } cases[] = {
        {"<a v=\"x&amp;y\" w=\"z\">t</a>", "x&y", "z", "t"},
        {"<a v = \"1\" w=\"2\">t</a>", "1", "2", "t"},
        {"<a\r\nv=\"1\"\r\nw=\"p\r\nq\"/>", "1", "p\r\nq", ""},
        {"<a v=\"\xC5\x81x\" w=\"\xC5\x82\">\xC5\x81 \xC5\x82<b/>u</a>", "\xA3x", "\xB3", "\xA3 \xB3"},
        {"<a v=\"1\"w=\"2\"><b>t&lt;u</b></A>", "1", "2", ""},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.xml);
        ASSERT_TRUE(p.ok) << c.xml << ": " << p.tree->error();
        EXPECT_EQ(p.root()->attribute_count(), 2) << c.xml;
        EXPECT_STREQ(p.root()->attribute_value(0), c.v) << c.xml;
        EXPECT_STREQ(p.root()->attribute_value(1), c.w) << c.xml;
        EXPECT_EQ(textOf(p.root()), c.text) << c.xml;
    }
    Parsed p = parse("<a><b x=\"1\">one</B><c y=\"2\"/ ></a>");
    EXPECT_EQ(p.tree->error(), "Expected > for tag <c/> near line 0, column 29\n");
    EXPECT_EQ(textOf(p.root()->first()), "one");
    EXPECT_STREQ(p.root()->first()->following()->get_attribute("y"), "2");
}

// Texts and values are scanned many bytes at a time: wherever the byte that needs more than copying falls
// (in a block, across one, near the document's end), and whatever the bytes around it, the result is the
// one read byte by byte.
TEST(XmlReaderTest, RunsReadAlikeWhereverTheirSpecialBytesFall) {
    struct Special {
        const char* in;
        const char* out;
    } specials[] = {
        {"", ""},
        {"&amp;", "&"},
        {"\xC5\x81", "\xA3"},
        {"\n", "\r\n"},
        {"\xC5\x81&lt;", "\xA3<"},
        {"&gt;\xC5\x82", ">\xB3"},
    };
    for (const Special& s : specials)
        for (size_t before = 0; before <= 33; ++before)
            for (size_t after : {0, 5, 20}) {
                const std::string a(before, 'a'), b(after, 'b');
                const std::string in = "x" + a + s.in + b, out = "x" + a + s.out + b;
                Parsed p = parse("<t>" + in + "</t>");
                ASSERT_TRUE(p.ok) << in << ": " << p.tree->error();
                EXPECT_EQ(textOf(p.root()), out) << in;
                p = parse("<t v=\"" + in + "\" w='" + in + "'/>");
                ASSERT_TRUE(p.ok) << in << ": " << p.tree->error();
                EXPECT_STREQ(p.root()->attribute_value(0), out.c_str()) << in;
                EXPECT_STREQ(p.root()->attribute_value(1), out.c_str()) << in;
                p = parse("<r><t u=\"" + in + "\">" + in + "</t><t>" + in + "</t>" + in + "</r>");
                ASSERT_TRUE(p.ok) << in << ": " << p.tree->error();
                EXPECT_EQ(textOf(p.root()), "") << in;
                EXPECT_STREQ(p.root()->first()->attribute_value(0), out.c_str()) << in;
                EXPECT_EQ(textOf(p.root()->first()), out) << in;
                EXPECT_EQ(textOf(p.root()->first()->following()), out) << in;
            }
}

TEST(XmlNodeTest, NodesMadeByHandMixWithParsedOnes) {
    set_xml_encoding(XML_ENC_UTF8);
    Parsed p = parse("<Object><Property Name='a'>1</Property><x/></Object>");
    ASSERT_TRUE(p.ok);
    auto* extra = new Xml_Tree_Node;
    p.root()->append_child(extra);
    extra->set_name("Property");         // in the index once it is in the tree
    extra->set_text("\xC5\x81\xC3\xB3"); // converted from the current encoding
    extra->add_attribute("Name", "b");
    extra->add_attribute("own", "v");
    EXPECT_EQ(extra->get_name_id(), 6);
    EXPECT_EQ(textOf(extra), "\xA3\xF3");
    EXPECT_STREQ(extra->get_attribute("own"), "v");
    EXPECT_EQ(p.tree->count, 4);

    // A parsed node can be deleted on its own; its storage stays with the tree.
    Xml_Tree_Node* x = p.root()->first()->following();
    delete x;
    EXPECT_EQ(p.tree->count, 3);
    p.root()->first()->set_text("changed");
    EXPECT_EQ(textOf(p.root()->first()), "changed");
    p.root()->first()->clear();
    EXPECT_EQ(p.root()->first()->get_name(), nullptr);

    Xml_Tree_Node alone;
    alone.set_name("solo");
    alone.add_attribute("k", "");
    EXPECT_STREQ(alone.get_name(), "solo");
    EXPECT_STREQ(alone.get_attribute("k"), "");
    EXPECT_EQ(alone.get_name_id(), -1);
}

TEST(XmlReaderTest, NamesOutsideTheIndexKeepTheirOwnTextsEvenWhenManyRepeat) {
    std::string xml = "<r>";
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 300; ++i)
            xml += "<n" + std::to_string(i) + " a" + std::to_string(i) + "='v'/>";
    xml += "</r>";
    Parsed p = parse(xml);
    ASSERT_TRUE(p.ok) << p.tree->error();
    int i = 0;
    for (Xml_Tree_Node* n = p.root()->first(); n; n = n->following(), ++i) {
        ASSERT_STREQ(n->get_name(), ("n" + std::to_string(i % 300)).c_str());
        ASSERT_STREQ(n->attribute_name(0), ("a" + std::to_string(i % 300)).c_str());
    }
    EXPECT_EQ(i, 600);
    // Renaming one element leaves the others that had its name alone.
    p.root()->first()->set_name("renamed");
    EXPECT_STREQ(p.root()->first()->get_name(), "renamed");
    EXPECT_STREQ(p.root()->first()->following()->following()->get_name(), "n2");
    int same = 0;
    for (Xml_Tree_Node* n = p.root()->first(); n; n = n->following())
        same += std::string_view(n->get_name()) == "n0";
    EXPECT_EQ(same, 1);
}

TEST(XmlReaderTest, NamesInAndOutsideTheIndexThatLookAlikeKeepTheirIds) {
    // "Item" is in the index, "Itam" is not; both begin and end alike and have one length, and so do the
    // attribute names "Name" and "Nbme". Each keeps its own id and text however they alternate, and each
    // close tag, in any case, closes its own element.
    Parsed p = parse("<Items><Item Name='1' Nbme='2'></ITEM><Itam Nbme='3' Name='4'></itAM>"
                     "<Item Nbme='5'/><Itam Name='6'/></Items>");
    ASSERT_TRUE(p.ok) << p.tree->error();
    struct Expected {
        const char* name;
        int32_t id;
        std::vector<std::pair<std::string, std::string>> attributes;
    };
    const Expected expected[] = {{"Item", 3, {{"Name", "1"}, {"Nbme", "2"}}},
                                 {"Itam", -1, {{"Nbme", "3"}, {"Name", "4"}}},
                                 {"Item", 3, {{"Nbme", "5"}}},
                                 {"Itam", -1, {{"Name", "6"}}}};
    Xml_Tree_Node* n = p.root()->first();
    for (const Expected& e : expected) {
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(n->get_name(), e.name);
        EXPECT_EQ(n->get_name_id(), e.id);
        ASSERT_EQ(n->attribute_count(), int(e.attributes.size()));
        for (int i = 0; i < n->attribute_count(); ++i) {
            EXPECT_EQ(n->attribute_name(i), e.attributes[size_t(i)].first);
            EXPECT_EQ(n->attribute_value(i), e.attributes[size_t(i)].second);
        }
        n = n->following();
    }
    EXPECT_EQ(n, nullptr);
    EXPECT_FALSE(parse("<Item></Itam>").ok);
    EXPECT_FALSE(parse("<Itam></Item>").ok);
}

TEST(XmlReaderTest, DeepNestingIsAnErrorNotACrash) {
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    Parsed p = parse(deep);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.tree->error().find("nest too deep"), std::string::npos);
    std::string fine;
    for (int i = 0; i < 999; ++i)
        fine += "<a>";
    for (int i = 0; i < 999; ++i)
        fine += "</a>";
    EXPECT_TRUE(parse(fine).ok);
}

TEST(XmlReaderTest, ParsesAFileAndRefusesAMissingOne) {
    auto path = std::filesystem::temp_directory_path() / "zk_xml_reader_test.xml";
    std::ofstream(path) << "<r><x>1</x></r>";
    Xml_Tree tree;
    EXPECT_TRUE(tree.parse_file(path.u16string()));
    EXPECT_EQ(textOf(tree.root()->first()), "1");
    std::filesystem::remove(path);
    Xml_Tree missing;
    EXPECT_FALSE(missing.parse_file(path.u16string()));
}

TEST(XmlWriterTest, DeclarationAndEscapes) {
    ZkBuff out;
    out.append("stale", 5);
    set_xml_encoding(XML_ENC_NONE);
    {
        Xml_Writer w(out);
        w.escaped("a<b & \"c\" 'd' >\r\n");
        // What XML cannot hold: a control character and U+FFFF.
        w.escaped("\x01\tz\xEF\xBF\xBF");
        w.byte('!');
        w.raw("<x/>");
    }
    EXPECT_EQ(out.view(), "<?xml version=\"1.0\"  encoding=\"none\"?>\n"
                          "a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;\n\uFFFD\tz\uFFFD!<x/>");
    set_xml_encoding(XML_ENC_UTF8);
}

TEST(XmlHelpersTest, NumbersReadLikeScanf) {
    EXPECT_EQ(xml_to_int(" 42abc"), 42);
    EXPECT_EQ(xml_to_int("-7"), -7);
    EXPECT_EQ(xml_to_int("x"), 0);
    EXPECT_EQ(xml_to_int(nullptr), 0);
    EXPECT_DOUBLE_EQ(xml_to_double("2.5e1"), 25.0);
    EXPECT_DOUBLE_EQ(xml_to_double(""), 0.0);
}

} // namespace
