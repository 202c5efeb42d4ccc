// Texts, conversions and the XML document of the VCL stand-in.
#include "platform/vcl/Xml_doc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(UnicodeStringTest, OneBasedMembersCutLikeTheVcl) {
    UnicodeString s = u"Metrolis";
    EXPECT_EQ(s.SubString(1, 5), u"Metro");
    EXPECT_EQ(s.SubString(6, 100), u"lis");
    EXPECT_EQ(s.SubString(0, 3), u"Me");
    EXPECT_EQ(s.SubString(9, 1), u"");
    EXPECT_EQ(s.Pos(u"ro"), 4);
    EXPECT_EQ(s.Pos(u"x"), 0);
    EXPECT_EQ(UnicodeString(u"  a b \t").Trim(), u"a b");
    EXPECT_EQ(UnicodeString(u"Žluťoučký Kůň").UpperCase(), u"ŽLUŤOUČKÝ KŮŇ");
    EXPECT_EQ(UnicodeString(u"ŽLUŤOUČKÝ KŮŇ").LowerCase(), u"žluťoučký kůň");
    EXPECT_EQ(UnicodeString(static_cast<const char16_t*>(nullptr)), u"");
}

TEST(UnicodeStringTest, Utf8RoundTripAndInvalidBytes) {
    UnicodeString s = u"Kůň 🐎";
    EXPECT_EQ(UnicodeString::fromUtf8(s.toUtf8()), s);
    EXPECT_EQ(UnicodeString::fromUtf8("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(UnicodeString::fromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong
}

TEST(ConversionTest, FloatsInTheGeneralForm) {
    struct Case {
        double value;
        const char16_t* text;
    } cases[] = {{0, u"0"},
                 {1.5, u"1.5"},
                 {-2.25, u"-2.25"},
                 {0.1, u"0.1"},
                 {1e20, u"1E20"},
                 {1.5e-7, u"1.5E-7"},
                 {123456789012345.0, u"123456789012345"},
                 {1.0 / 3, u"0.333333333333333"}};
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << c.value;
    TFormatSettings comma;
    comma.DecimalSeparator = u',';
    EXPECT_EQ(FloatToStr(2.5, comma), u"2,5");
    EXPECT_DOUBLE_EQ(StrToFloat(u"2,5", comma), 2.5);
    EXPECT_DOUBLE_EQ(StrToFloat(u"2.5", comma), 2.5);
}

TEST(ConversionTest, CollationPutsLettersBeforeCase) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int order;
    } cases[] = {
        {u"apple", u"Banana", -1},
        {u"Banana", u"apple", 1},
        {u"a", u"A", -1},
        {u"Ab", u"ab", 1},
        {u"same", u"same", 0},
        {u"ab", u"abc", -1},
        {u" Element", u"Metrolis", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnsiCompareStr(c.a, c.b), c.order) << UnicodeString(c.a).toUtf8();
}

TEST(ConversionTest, BadTextsRaiseConvertError) {
    EXPECT_THROW(StrToFloat(u"12a"), EConvertError);
    EXPECT_THROW(StrToFloat(u""), EConvertError);
    EXPECT_THROW(StrToInt(u"99999999999"), EConvertError);
    EXPECT_THROW(StrToBool(u"maybe"), EConvertError);
    EXPECT_EQ(StrToInt64(u" -42 "), -42);
    EXPECT_EQ(StrToUInt64(u"18446744073709551615"), UINT64_MAX);
    EXPECT_TRUE(StrToBool(u"TRUE"));
    EXPECT_FALSE(StrToBool(u"0"));
    EXPECT_TRUE(StrToBool(u"-1"));
}

TEST(ConversionTest, GuidsInRegistryForm) {
    TGUID a, b;
    CreateGUID(a);
    CreateGUID(b);
    EXPECT_NE(a, b);
    UnicodeString text = GUIDToString(a);
    EXPECT_EQ(text.Length(), 38);
    EXPECT_EQ(StringToGUID(text), a);
    EXPECT_EQ(GUIDToString(StringToGUID(u"{0123ABCD-4567-89ab-CDEF-0123456789AB}")),
              u"{0123ABCD-4567-89AB-CDEF-0123456789AB}");
    EXPECT_THROW(StringToGUID(u"{0123ABCD-4567-89AB-CDEF-0123456789A}"), EConvertError);
    EXPECT_THROW(StringToGUID(u"{0123ABCD+4567-89AB-CDEF-0123456789AB}"), EConvertError);
}

TEST(XmlDocumentTest, RoundTripKeepsMarkupCharactersAndOrder) {
    TXMLDocument doc = TXMLDocument::Create(u"Root");
    IXMLNode root = doc.DocumentElement();
    root.SetAttribute(u"Text", UnicodeString(u"<a & \"b\" 'c'>"));
    root.SetAttribute(u"Flag", true);
    root.SetAttribute(u"Big", uint64_t(18446744073709551615ull));
    root.SetAttribute(u"Real", 0.1);
    root.AddChild(u"First").SetText(u"ž & <x>");
    root.AddChild(u"Second");
    std::string xml = doc.SaveToXML();
    EXPECT_EQ(xml.rfind(R"(<?xml version="1.0" encoding="UTF-8"?><Root Text=)", 0), 0u) << xml;

    TXMLDocument back;
    back.LoadFromXML(xml);
    IXMLNode r = back.DocumentElement();
    EXPECT_EQ(r.NodeName(), u"Root");
    EXPECT_EQ(r.GetAttribute(u"Text"), u"<a & \"b\" 'c'>");
    EXPECT_TRUE(r.AttributeAsBool(u"Flag"));
    EXPECT_EQ(r.AttributeAsUInt64(u"Big"), 18446744073709551615ull);
    EXPECT_DOUBLE_EQ(r.AttributeAsDouble(u"Real"), 0.1);
    ASSERT_EQ(r.ChildCount(), 2);
    EXPECT_EQ(r.Child(0).Text(), u"ž & <x>");
    EXPECT_EQ(r.Child(1).NodeName(), u"Second");
    EXPECT_FALSE(r.Child(2));
}

// A text holding a character XML cannot hold (from a model or a workbook) is written with U+FFFD in its
// place: the document stays one that any reader takes, tabs and line breaks kept.
TEST(XmlDocumentTest, CharactersXmlCannotHoldAreReplaced) {
    TXMLDocument doc = TXMLDocument::Create(u"R");
    IXMLNode root = doc.DocumentElement();
    root.SetAttribute(u"a", UnicodeString(u"x\u0001y\uFFFF\uFFFEz\tw"));
    std::u16string text = u"\u0008t";
    text += char16_t(0xD800); // a lone surrogate
    text += u"e\nx\u001F";
    root.AddChild(u"T").SetText(UnicodeString(text));
    EXPECT_EQ(doc.SaveToXML(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R a=\"x\uFFFDy\uFFFD\uFFFDz&#09;w\">"
              "<T>\uFFFDt\uFFFDe\nx\uFFFD</T></R>");
}

// A reader takes a carriage return written as it stands for a line feed, and a tab or a line feed written
// in an attribute for a blank: written as references, they read back as they were, whether the document
// is written whole or piece by piece.
TEST(XmlDocumentTest, LineBreaksAndTabsReadBackAsTheyWere) {
    const UnicodeString text(u"a\r\nb\rc\nd\te\r");
    TXMLDocument doc = TXMLDocument::Create(u"R");
    IXMLNode root = doc.DocumentElement();
    root.SetAttribute(u"a", text);
    root.AddChild(u"T").SetText(text);
    const std::string xml = doc.SaveToXML();
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R a=\"a&#13;&#10;b&#13;c&#10;d&#09;e&#13;\">"
                   "<T>a&#13;\nb&#13;c\nd\te&#13;</T></R>");
    TXMLDocument pieces = TXMLDocument::Create(u"R");
    IXMLNode open = pieces.DocumentElement();
    open.SetAttribute(u"a", text);
    TMemoryStream stream;
    TXMLPieceWriter out(stream);
    out.Open(open);
    IXMLNode child = open.AddChild(u"T");
    child.SetText(text);
    out.Write(child);
    out.Close();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())), xml);
    TXMLDocument back;
    back.LoadFromXML(xml);
    EXPECT_EQ(back.DocumentElement().GetAttribute(u"a"), text);
    EXPECT_EQ(back.DocumentElement().Child(0).Text(), text);
    // A text of blanks and line breaks alone is a text, not white space between elements.
    for (const char16_t* blank : {u"\r", u" ", u"\n\t ", u" \r\n"}) {
        TXMLDocument lone = TXMLDocument::Create(u"R");
        lone.DocumentElement().AddChild(u"T").SetText(blank);
        back.LoadFromXML(lone.SaveToXML());
        EXPECT_EQ(back.DocumentElement().Child(0).Text(), blank) << lone.SaveToXML();
    }
}

// A document written piece by piece, each inner element removed once written, has the bytes of the same
// document written whole: outer elements with and without children, texts and values with markup.
TEST(XmlDocumentTest, APieceWriterWritesTheBytesOfTheWholeDocument) {
    auto fill = [](IXMLNode root, int rows) {
        root.SetAttribute(u"Path", UnicodeString(u"<a & \"b\">"));
        IXMLNode list = root.AddChild(u"Rows");
        for (int i = 0; i < rows; ++i) {
            IXMLNode row = list.AddChild(u"Row");
            row.SetAttribute(u"N", i);
            row.AddChild(u"Text").SetText(i ? u"ž & <x>" : u"");
        }
        root.AddChild(u"Empty");
    };
    for (int rows : {0, 1, 3}) {
        TXMLDocument whole = TXMLDocument::Create(u"Root");
        fill(whole.DocumentElement(), rows);

        TXMLDocument parts = TXMLDocument::Create(u"Root");
        IXMLNode root = parts.DocumentElement();
        root.SetAttribute(u"Path", UnicodeString(u"<a & \"b\">"));
        TMemoryStream stream;
        TXMLPieceWriter out(stream);
        out.Open(root);
        IXMLNode list = root.AddChild(u"Rows");
        if (rows == 0)
            out.Write(list);
        else
            out.Open(list);
        for (int i = 0; i < rows; ++i) {
            IXMLNode row = list.AddChild(u"Row");
            row.SetAttribute(u"N", i);
            row.AddChild(u"Text").SetText(i ? u"ž & <x>" : u"");
            out.Write(row);
            list.RemoveChild(row);
        }
        if (rows > 0)
            out.Close();
        out.Write(root.AddChild(u"Empty"));
        out.Close();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())),
                  whole.SaveToXML())
            << rows << " rows";
        EXPECT_EQ(list.ChildCount(), 0) << "each row is removed once written";
    }
}

TEST(XmlDocumentTest, WhiteSpaceBetweenElementsIsNoChild) {
    TXMLDocument doc;
    doc.LoadFromXML("<A>\n  <B/>\n  <C>x</C>\n</A>");
    IXMLNode a = doc.DocumentElement();
    EXPECT_EQ(a.ChildCount(), 2);
    EXPECT_EQ(a.Child(1).NodeName(), u"C");
    EXPECT_EQ(a.FindNode(u"C").Text(), u"x");
    EXPECT_FALSE(a.FindNode(u"D"));
}

TEST(XmlDocumentTest, UnconvertibleAttributesRaiseConvertError) {
    TXMLDocument doc;
    doc.LoadFromXML(R"(<A Flag="perhaps" Count="12x" Real="1.5.2" Neg="-1"/>)");
    IXMLNode a = doc.DocumentElement();
    EXPECT_THROW(a.AttributeAsBool(u"Flag"), EConvertError);
    EXPECT_THROW(a.AttributeAsInt(u"Count"), EConvertError);
    EXPECT_THROW(a.AttributeAsDouble(u"Real"), EConvertError);
    EXPECT_THROW(a.AttributeAsUInt(u"Neg"), EConvertError);
    EXPECT_THROW(a.AttributeAsInt(u"Missing"), EConvertError);
    EXPECT_EQ(a.AttributeAsInt(u"Neg"), -1);
}

TEST(XmlDocumentTest, ParseErrorsNameLineAndColumn) {
    TXMLDocument doc;
    doc.LoadFromXML("<Keep/>");
    try {
        doc.LoadFromXML("<A>\n  <B>\n</A>");
        FAIL() << "no error";
    } catch (const EDOMParseError& e) {
        EXPECT_NE(e.Message.Pos(u"line 3"), 0) << e.what();
    }
    EXPECT_THROW(doc.LoadFromXML(""), EDOMParseError);
    EXPECT_THROW(doc.LoadFromXML("not xml"), EDOMParseError);
    EXPECT_EQ(doc.DocumentElement().NodeName(), u"Keep"); // a failed load keeps the document
}

// The nodes a document holds, written out as the reader hands them over and as the document keeps them:
// elements with their attributes, a mark for each text node in its place, and each element's text (its
// text nodes joined) before its end.
class Outline : public TXMLReader::Handler {
public:
    void StartElement(std::string_view name, const TXMLAttributes& attributes) override {
        text += "<" + std::string(name);
        for (const char* attribute : {"a", "b", "n"})
            if (const char* value = attributes.Find(attribute))
                text += " " + std::string(attribute) + "=[" + value + "]";
        text += ">";
        joined.emplace_back();
    }
    void EndElement() override {
        text += "{" + joined.back() + "}</>";
        joined.pop_back();
    }
    void Text(std::string_view piece) override {
        text += "#";
        joined.back() += piece;
    }
    std::string text;
    std::vector<std::string> joined;
};

void outline(const IXMLNode& node, std::string& text) {
    text += "<" + node.NodeName().toUtf8();
    for (const char* attribute : {"a", "b", "n"})
        if (node.HasAttribute(UnicodeString::fromUtf8(attribute)))
            text += " " + std::string(attribute) + "=[" +
                    node.GetAttribute(UnicodeString::fromUtf8(attribute)).toUtf8() + "]";
    text += ">";
    for (IXMLNode child = node.Child(0); child; child = child.NextSibling()) {
        if (child.IsElement())
            outline(child, text);
        else
            text += "#";
    }
    text += "{" + node.Text().toUtf8() + "}</>";
}

// A reader of the project's entries holds one record at a time, and must read what the document would
// hold: texts written as references kept (a sibling writer writes line ends so), raw white space alone
// dropped, CDATA sections and comments as the document takes them.
TEST(XmlReaderTest, HandsOverWhatTheDocumentHolds) {
    const char* documents[] = {
        R"(<?xml version="1.0" encoding="UTF-8"?><r a="1"><x b="&lt;&amp;&gt;&quot;&apos;"/></r>)",
        "<r>  \n\t <x/>\r\n  <y>  </y></r>",
        "<r><d>&#13;&#9;&#10;</d><d>&#32;</d><d> a &#10; b </d><d>line\r\nend</d></r>",
        "<r a=\"tab\there\nline\" b=\"&#9;&#10;&#13;\"/>",
        "<r><d>a<!-- note -->b</d><d>  <!-- note --> c</d><?pi data?><d>x<?pi?>y</d></r>",
        "<r><d><![CDATA[<raw & text>]]></d><d>a<![CDATA[]]>b</d><d><![CDATA[  ]]></d></r>",
        "<r><d>outer<i>inner</i>tail</d>text<n n=\"2\">deep<m>deeper</m></n></r>",
        "\xEF\xBB\xBF<r a=\"Kůň 🐎\">Žluťoučký</r>",
        "<!DOCTYPE r><r><!-- c --><x/></r>",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        Outline read;
        TXMLReader::Parse(std::string_view(document), read);
        TXMLDocument held;
        held.LoadFromXML(document);
        std::string expected;
        outline(held.DocumentElement(), expected);
        EXPECT_EQ(read.text, expected);
    }
}

// A document in a stream, cut into parts of at least 64 bytes.
struct Cut {
    Cut(const std::string& document, size_t count) {
        stream.Write(document.data(), int64_t(document.size()));
        parts.emplace(stream, count, 64);
    }
    // What the parts read one after the other, each without its root's start and end.
    std::string read() const {
        std::string text;
        for (size_t i = 0; i < parts->Count(); ++i) {
            Outline part;
            parts->Parse(i, part);
            text += inner(part.text);
        }
        return text;
    }
    // The outline past the root's start, where its first record starts.
    static std::string inner(const std::string& outline) {
        size_t start = outline.find("<i");
        return outline.substr(start, outline.size() - start - std::string_view("{}</>").size());
    }
    TMemoryStream stream;
    std::optional<TXMLParts> parts;
};

// A large document of records is read in parts at once, cut after the end tags of its records: the parts
// read, one after the other, what the whole reads. A document that cannot be cut so has no parts, and a
// cut that falls where no record ends leaves a part that does not read.
TEST(XmlReaderTest, PartsOfADocumentReadWhatTheWholeReads) {
    std::string records;
    for (int i = 0; i < 40; ++i)
        records += "<i n=\"" + std::to_string(i) + "\">&#10;" + std::to_string(i) + "<x/></i>\n ";
    const std::string declaration = R"(<?xml version="1.0" encoding="utf-8"?>)";
    for (const std::string& document : {declaration + "\n<r a=\"x>y\" b='\"'>" + records + "</r>\n",
                                        "\xEF\xBB\xBF<r>" + records + "</r >"}) {
        SCOPED_TRACE(document.substr(0, 60));
        Cut cut(document, 4);
        EXPECT_EQ(cut.parts->Count(), 4u);
        EXPECT_EQ(cut.parts->Document(), document);
        Outline whole;
        TXMLReader::Parse(std::string_view(document), whole);
        EXPECT_EQ(cut.read(), Cut::inner(whole.text));
    }

    const std::string uncut[] = {
        "<!DOCTYPE r><r>" + records + "</r>",
        "<!-- note --><r>" + records + "</r>",
        R"(<?xml version="1.0" encoding="ISO-8859-1"?><r>)" + records + "</r>",
        "<r>" + records + "</r><!-- after -->",
        "<r>" + records + "</s>",
        "<r/>" + records,
        "<r>" + std::string(records.size(), ' ') + "</r>",
        "<r><i/>" + records.substr(0, 50) + "</r>", // too small for two parts
    };
    for (const std::string& document : uncut) {
        SCOPED_TRACE(document.substr(0, 60));
        EXPECT_EQ(Cut(document, 4).parts->Count(), 0u);
    }
    EXPECT_EQ(Cut("<r>" + records + "</r>", 1).parts->Count(), 0u);

    // The first part begins as the document does: it raises what the declaration holds wrong.
    Cut declared(R"(<?xml version="1.0" encodingencoding="UTF-8"?><r>)" + records + "</r>", 4);
    ASSERT_GE(declared.parts->Count(), 2u);
    EXPECT_THROW(declared.read(), EDOMParseError);

    // The name of the records' end tag inside a comment: a cut there leaves the comment open.
    std::string commented;
    for (int i = 0; i < 40; ++i)
        commented += "<i/><!-- </i> -->";
    Cut cut("<r><i>" + commented + "</i></r>", 4);
    ASSERT_GE(cut.parts->Count(), 2u);
    EXPECT_THROW(cut.read(), EDOMParseError);
}

TEST(XmlReaderTest, AttributesConvertAsTheDocumentsDo) {
    struct Reader : TXMLReader::Handler {
        void StartElement(std::string_view, const TXMLAttributes& a) override {
            EXPECT_TRUE(a.Read("n", number));
            EXPECT_TRUE(a.Read("u", count));
            EXPECT_TRUE(a.Read("d", figure));
            EXPECT_FALSE(a.Read("absent", figure));
            EXPECT_EQ(a.Get("t"), u"Kůň");
            EXPECT_EQ(a.Get("absent"), u"");
            EXPECT_THROW(a.Read("t", figure), EConvertError);
            EXPECT_THROW(a.Read("n2", count), EConvertError);
        }
        void EndElement() override {}
        void Text(std::string_view) override {}
        int32_t number = 0;
        uint32_t count = 0;
        double figure = 0;
    } reader;
    // In any order, the regional separator and "." both.
    FormatSettings.DecimalSeparator = u',';
    TXMLReader::Parse(std::string_view(R"(<r t="Kůň" d=" 2,5 " n2="-4" u="4294967295" n="-7"/>)"), reader);
    FormatSettings = TFormatSettings();
    EXPECT_EQ(reader.number, -7);
    EXPECT_EQ(reader.count, 4294967295u);
    EXPECT_EQ(reader.figure, 2.5);
}

TEST(XmlReaderTest, ErrorsNameLineAndColumnAndAHandlersErrorLeavesAsRaised) {
    Outline read;
    try {
        TXMLReader::Parse(std::string_view("<r>\n  <x></y></r>"), read);
        ADD_FAILURE() << "no error";
    } catch (const EDOMParseError& e) {
        EXPECT_NE(std::string(e.what()).find("line 2, column 8"), std::string::npos) << e.what();
    }
    for (const char* bad : {"", "text", "<r>", "<r></r><s/>", "<r a='1' a='2'/>", "<r>&undefined;</r>"})
        EXPECT_THROW(TXMLReader::Parse(std::string_view(bad), read), EDOMParseError) << bad;

    struct Failing : Outline {
        void Text(std::string_view) override { throw Exception(u"stop here"); }
    } failing;
    try {
        TXMLReader::Parse(std::string_view("<r><x/>text<y/></r>"), failing);
        ADD_FAILURE() << "no error";
    } catch (const EDOMParseError&) {
        ADD_FAILURE() << "a parse error in place of the handler's";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, u"stop here");
        EXPECT_EQ(failing.text, "<r><x>{}</>") << "nothing handed over after the failure";
    }
}

TEST(MemoryStreamTest, SavesOverTheOldFileOnlyWhenTheWriteSucceeds) {
    std::string folder = std::string(METROLIS_BINARY_DIR) + "/test-scratch/streams";
    std::filesystem::create_directories(folder);
    TMemoryStream s;
    s.Write("abc", 3);
    UnicodeString file = UnicodeString::fromUtf8(folder + "/a.bin");
    s.SaveToFile(file);
    TMemoryStream back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.Size(), 3);
    EXPECT_THROW(s.SaveToFile(UnicodeString::fromUtf8(folder + "/missing/a.bin")), Exception);
    EXPECT_THROW(back.LoadFromFile(UnicodeString::fromUtf8(folder + "/none.bin")), Exception);
    EXPECT_EQ(back.Size(), 3); // a failed read keeps what the stream held
}

TEST(MemoryStreamTest, AWritePastTheEndLeavesZerosBetween) {
    TMemoryStream s;
    s.SetSize(64); // its bytes are the caller's to fill
    std::memset(s.Memory(), 0xAB, 64);
    s.SetSize(2);
    s.Seek(6, soBeginning);
    s.Write("z", 1);
    ASSERT_EQ(s.Size(), 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Memory()), 7), std::string("\xAB\xAB\0\0\0\0z", 7));
}

} // namespace
