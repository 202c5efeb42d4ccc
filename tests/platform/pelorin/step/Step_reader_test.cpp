// The STEP reader: parameter kinds, string escapes, the header, and damaged input.
#include "platform/pelorin/step/Step_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace pelorin::step;

namespace {

std::string stepFile(const std::string& data, const std::string& schema = "IFC4") {
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('a.ifc','2024-05-01T12:00:00',('"
           "'),(''),'','','');\n"
           "FILE_SCHEMA(('" +
           schema + "'));\nENDSEC;\nDATA;\n" + data + "ENDSEC;\nEND-ISO-10303-21;\n";
}

} // namespace

TEST(StepReader, ReadsEveryKindOfParameter) {
    File f;
    ASSERT_TRUE(f.parse(
        stepFile("#7=IFCTHING($,*,42,-2.5E-3,1.,'it''s',.T.,#12,(1,(2,3),()),IFCLABEL('x'),\"0FF\");\n")));
    EXPECT_TRUE(f.problems().empty());
    EXPECT_TRUE(f.complete());
    const Instance* i = f.find(7);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(f.type(*i), "IFCTHING");
    EXPECT_EQ(f.line(*i), 8u);
    auto p = f.parameters(*i);
    ASSERT_EQ(p.size(), 11u);
    EXPECT_EQ(p[0].kind, Kind::Null);
    EXPECT_EQ(p[1].kind, Kind::Derived);
    EXPECT_EQ(p[2].kind, Kind::Integer);
    EXPECT_EQ(p[2].integer, 42);
    EXPECT_EQ(p[3].kind, Kind::Real);
    EXPECT_DOUBLE_EQ(p[3].real, -2.5e-3);
    EXPECT_EQ(p[4].kind, Kind::Real);
    EXPECT_DOUBLE_EQ(p[4].real, 1.0);
    EXPECT_EQ(p[5].kind, Kind::String);
    EXPECT_EQ(decodeStepString(p[5].view()), u"it's");
    EXPECT_EQ(p[6].kind, Kind::Enum);
    EXPECT_EQ(p[6].view(), "T");
    EXPECT_EQ(p[7].kind, Kind::Ref);
    EXPECT_EQ(p[7].ref, 12u);
    auto list = f.items(p[8]);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].integer, 1);
    ASSERT_EQ(f.items(list[1]).size(), 2u);
    EXPECT_EQ(f.items(list[1])[1].integer, 3);
    EXPECT_EQ(list[2].kind, Kind::List);
    EXPECT_TRUE(f.items(list[2]).empty());
    EXPECT_EQ(p[9].kind, Kind::Typed);
    EXPECT_EQ(p[9].view(), "IFCLABEL");
    ASSERT_EQ(f.items(p[9]).size(), 1u);
    EXPECT_EQ(f.items(p[9])[0].view(), "x");
    EXPECT_EQ(p[10].kind, Kind::Binary);
    EXPECT_EQ(p[10].view(), "0FF");
}

TEST(StepReader, ReadsTheHeader) {
    File f;
    ASSERT_TRUE(f.parse(stepFile("", "IFC2X3")));
    EXPECT_EQ(f.headerName(), "a.ifc");
    EXPECT_EQ(f.headerTimeStamp(), "2024-05-01T12:00:00");
    ASSERT_EQ(f.schemas().size(), 1u);
    EXPECT_EQ(f.schemas()[0], "IFC2X3");
    EXPECT_EQ(f.schemaLine(), 5u);
}

TEST(StepReader, DecodesStringEscapes) {
    struct Case {
        const char* raw;
        std::u16string text;
    } cases[] = {
        {"plain", u"plain"},
        {"a''b", u"a'b"},
        {"back\\\\slash", u"back\\slash"},
        {"\\S\\D", u"\u00C4"},                           // ISO 8859-1 upper half
        {"caf\\X\\E9", u"caf\u00E9"},                    // one 8-bit code
        {"Au\\X2\\00DF\\X0\\enwand", u"Au\u00DFenwand"}, // UTF-16 run
        {"\\X2\\03A903B1\\X0\\", u"\u03A9\u03B1"},       // two units in one run
        {"\\X4\\0001F600\\X0\\!", u"\U0001F600!"},       // beyond the basic plane
        {"gr\xC3\xBC\xC3\x9F", u"gr\u00FC\u00DF"},       // raw UTF-8
        {"bad\xFF", u"bad\uFFFD"},                       // not UTF-8
        {"\\X2\\00D", u"\\X2\\00D"},                     // unfinished escape: kept
        {"\\X2\\00DF", u"\\X2\\00DF"},                   // run without its end: kept
        {"\\PA\\x", u"x"},                               // code page switch
        // A NUL would end the text wherever it is handed on as ended by one: it reads as U+FFFD.
        {"nul \\X2\\0000\\X0\\ end", u"nul \uFFFD end"},
        {"\\X2\\00410000\\X0\\", u"A\uFFFD"},
        {"\\X4\\00000000\\X0\\!", u"\uFFFD!"},
        {"\\X\\00 end", u"\uFFFD end"},
        {"\\S\\\x80", u"\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeStepString(c.raw), c.text) << c.raw;
    EXPECT_EQ(decodeStepString(std::string_view("raw\0nul", 7)), u"raw\uFFFDnul");
    EXPECT_EQ(decodeStepString(std::string_view("raw\0nul\\\\", 9)), u"raw\uFFFDnul\\");
}

// \S\ shifts the character after it, whatever it is, into the upper half of the code page: an apostrophe
// there is text (0xA7), not the end of the string. A backslash before it may itself be escaped.
TEST(StepReader, AQuoteAfterTheUpperHalfDirectiveIsText) {
    struct Case {
        const char* raw; // between the quotes, as the file holds it
        std::u16string text;
    } cases[] = {
        {"\\S\\'1 plan", u"\u00A71 plan"},
        {"x\\S\\'", u"x\u00A7"},
        {"\\S\\'''", u"\u00A7'"},
        {"\\\\\\S\\'", u"\\\u00A7"},
        {"a\\\\S\\", u"a\\S\\"}, // an escaped backslash, then "S\": the quote after it ends the string
        {"\\S\\\\", u"\u00DC"},
    };
    for (Parsing parsing : {Parsing::Full, Parsing::OnDemand})
        for (const Case& c : cases) {
            std::string header =
                std::string("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nFILE_NAME('") + c.raw +
                "','2024-05-01',(''),(''),'','','');\nFILE_SCHEMA(('IFC4'));\nENDSEC;\n";
            File f;
            ASSERT_TRUE(f.parse(header + "DATA;\n#1=A('" + c.raw +
                                    "',2);\n#2=B('after');\nENDSEC;\nEND-ISO-10303-21;\n",
                                parsing))
                << c.raw;
            EXPECT_TRUE(f.problems().empty()) << c.raw << ": " << f.problems().front().message;
            EXPECT_EQ(decodeStepString(f.headerName()), c.text) << c.raw;
            ASSERT_EQ(f.schemas().size(), 1u) << c.raw;
            const Instance* a = f.find(1);
            ASSERT_NE(a, nullptr) << c.raw;
            ASSERT_EQ(f.parameters(*a).size(), 2u) << c.raw;
            EXPECT_EQ(decodeStepString(f.parameters(*a)[0].view()), c.text) << c.raw;
            EXPECT_NE(f.find(2), nullptr) << c.raw;
            EXPECT_TRUE(f.complete()) << c.raw;
        }
}

TEST(StepReader, SkipsCommentsAndCountsLines) {
    File f;
    ASSERT_TRUE(f.parse(stepFile("/* one\ntwo */\n#1=A('multi\nline');\n#2=B(1);\n")));
    EXPECT_EQ(f.line(*f.find(1)), 10u);
    EXPECT_EQ(f.line(*f.find(2)), 12u);
}

TEST(StepReader, ComplexInstanceTakesItsFirstPart) {
    File f;
    ASSERT_TRUE(f.parse(stepFile("#3=(IFCA(1,2)IFCB('x'));\n")));
    const Instance* i = f.find(3);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(f.type(*i), "IFCA");
    EXPECT_EQ(f.parameters(*i).size(), 2u);
}

TEST(StepReader, DamagedInstancesAreSkippedWithTheirLine) {
    struct Case {
        const char* data;
        uint32_t line;
        const char* message;
    } cases[] = {
        {"#1=A(1);\n#2=B(1,,2);\n#3=C('x;y');\n", 9, "#2: unexpected character ','"},
        {"#1=A(1);\n#2=B(#);\n#3=C('x;y');\n", 9, "#2: bad instance reference"},
        {"#1=A(1);\n#2=B(.X);\n#3=C('x;y');\n", 9, "#2: bad enumeration"},
        {"#1=A(1);\n#2=B(..);\n#3=C('x;y');\n", 9, "#2: bad enumeration"},
        {"#1=A(1);\n#2=B(\"0F);\n#3=C('x;y');\n", 9, "#2: bad binary value"},
        {"#1=A(1);\n#2=B(1 2);\n#3=C('x;y');\n", 9, "#2: expected ',' or ')'"},
        {"#1=A(1);\n#2 B(1);\n#3=C('x;y');\n", 9, "#2: bad instance name"},
        {"#1=A(1);\n#2=B(1)\n#3=C('x;y');\n", 9, "#2: expected ';'"},
    };
    // Parsed at once, or when the damaged instance is asked for: the same message on the same line.
    for (Parsing parsing : {Parsing::Full, Parsing::OnDemand})
        for (const Case& c : cases) {
            File f;
            ASSERT_TRUE(f.parse(stepFile(c.data), parsing)) << c.data;
            EXPECT_EQ(f.find(2), nullptr) << c.data;
            ASSERT_FALSE(f.problems().empty()) << c.data;
            EXPECT_EQ(f.problems()[0].line, c.line) << c.data;
            EXPECT_NE(f.problems()[0].message.find(c.message), std::string::npos) << f.problems()[0].message;
            EXPECT_NE(f.find(1), nullptr);
            if (std::string(c.data).find("B(1)\n") == std::string::npos) {
                EXPECT_NE(f.find(3), nullptr) << c.data; // reading goes on after the damage
            }
            EXPECT_TRUE(f.complete());
        }
}

// Instance numbers of any length, read a word at a time or digit by digit: the longest that fits 64 bits is
// read, a longer one is a damaged name.
TEST(StepReader, ReadsInstanceNumbersOfAnyLength) {
    struct Case {
        const char* written;
        uint64_t number; // 0: damaged
    } cases[] = {
        {"7", 7},
        {"0042", 42},
        {"1234567", 1234567},
        {"12345678", 12345678},
        {"123456789012", 123456789012},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", 0},
        {"12 ", 12}, // a space before the '='
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        File f;
        ASSERT_TRUE(f.parse(stepFile(std::string("#") + c.written + "=IFCLABEL('x');\n#3=B(1);\n")));
        if (c.number == 0) {
            ASSERT_EQ(f.problems().size(), 1u);
            EXPECT_NE(f.problems()[0].message.find("bad instance name"), std::string::npos);
            EXPECT_EQ(f.instances().size(), 1u);
            continue;
        }
        EXPECT_TRUE(f.problems().empty());
        ASSERT_EQ(f.instances().size(), 2u);
        EXPECT_EQ(f.number(f.instances()[0]), c.number);
        ASSERT_NE(f.find(c.number), nullptr);
        EXPECT_EQ(f.type(*f.find(c.number)), "IFCLABEL");
    }
}

TEST(StepReader, TruncatedFileKeepsWhatWasRead) {
    std::string text = stepFile("#1=A(1);\n#2=B('abc');\n#3=C(1,2,3);\n");
    for (size_t cut : {text.find("#3=C(1,") + 6, text.find("#2=B('a") + 7, text.find("ENDSEC;\nEND")}) {
        File f;
        ASSERT_TRUE(f.parse(text.substr(0, cut)));
        EXPECT_FALSE(f.complete());
        ASSERT_FALSE(f.problems().empty());
        EXPECT_NE(f.problems().back().message.find("truncated"), std::string::npos)
            << f.problems().back().message;
        EXPECT_NE(f.find(1), nullptr);
    }
}

TEST(StepReader, RefusesWhatIsNoStepFile) {
    for (const char* text : {"", "hello", "<?xml version='1.0'?>", "ISO-10303-21"}) {
        File f;
        EXPECT_FALSE(f.parse(text)) << text;
        ASSERT_FALSE(f.problems().empty());
        EXPECT_NE(f.problems()[0].message.find("not a STEP file"), std::string::npos);
    }
    File f;
    EXPECT_FALSE(f.read("/nonexistent/file.ifc"));
    EXPECT_EQ(f.problems()[0].message, "cannot open the file");
}

TEST(StepReader, KeepsTheFirstOfTwoDefinitions) {
    File f;
    ASSERT_TRUE(f.parse(stepFile("#5=A(1);\n#5=B(2);\n")));
    EXPECT_EQ(f.type(*f.find(5)), "A");
    ASSERT_EQ(f.problems().size(), 1u);
    EXPECT_EQ(f.problems()[0].line, 9u);
    EXPECT_EQ(f.instances().size(), 1u);
}

TEST(StepReader, FindsSparseInstanceNumbers) {
    File f;
    ASSERT_TRUE(f.parse(stepFile("#1=A(1);\n#900000000000=B(2);\n")));
    EXPECT_EQ(f.type(*f.find(900000000000)), "B");
    EXPECT_EQ(f.type(*f.find(1)), "A");
    EXPECT_EQ(f.find(2), nullptr);
}

TEST(StepReader, DeepNestingIsAnErrorNotACrash) {
    std::string deep = "#1=A(" + std::string(100000, '(') + std::string(100000, ')') + ");\n#2=B(1);\n";
    File f;
    ASSERT_TRUE(f.parse(stepFile(deep)));
    EXPECT_EQ(f.find(1), nullptr);
    EXPECT_NE(f.find(2), nullptr);
    ASSERT_FALSE(f.problems().empty());
    EXPECT_NE(f.problems()[0].message.find("nested too deeply"), std::string::npos);
}

TEST(StepReader, OnDemandParsesOnlyWhatIsAskedFor) {
    File f;
    ASSERT_TRUE(f.parse(stepFile("#1=A(1,(2,3));\n#2=B(1,,2);\n#3=(C('x;y')D(1));\n/* ; ' */\n"
                                 "#4=E('a''b;\n');\n#5=F(#2);\n"),
                        Parsing::OnDemand));
    // Indexed: every instance with its entity name and line, and no damage found yet.
    EXPECT_TRUE(f.problems().empty());
    ASSERT_EQ(f.instances().size(), 5u);
    EXPECT_EQ(f.type(f.instances()[1]), "B");
    EXPECT_EQ(f.type(f.instances()[4]), "F");
    EXPECT_EQ(f.line(f.instances()[4]), 14u);
    EXPECT_EQ(f.typeNames().size(), 5u); // A, B, C (a complex instance's first part), E, F
    EXPECT_EQ(f.typeNames()[f.instances()[2].typeId], "C");

    auto e = f.parameters(*f.find(4));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(decodeStepString(e[0].view()), u"a'b;\n");
    auto c = f.parameters(*f.find(3));
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].view(), "x;y");
    EXPECT_TRUE(f.problems().empty());

    // The damage is found, and reported once, when the instance is reached.
    EXPECT_EQ(f.find(2), nullptr);
    EXPECT_EQ(f.find(2), nullptr);
    EXPECT_TRUE(f.parameters(f.instances()[1]).empty());
    ASSERT_EQ(f.problems().size(), 1u);
    EXPECT_EQ(f.problems()[0].line, 9u);
    EXPECT_NE(f.problems()[0].message.find("#2: unexpected character ','"), std::string::npos);
    EXPECT_EQ(f.parameters(*f.find(5))[0].ref, 2u);
}

TEST(StepReader, ParsedParametersStayPutWhileOthersAreParsed) {
    std::string data;
    for (int i = 1; i <= 5000; ++i)
        data += "#" + std::to_string(i) + "=P((" + std::to_string(i) + ",'t" + std::to_string(i) +
                "'),IFCLABEL('l'));\n";
    File f;
    ASSERT_TRUE(f.parse(stepFile(data), Parsing::OnDemand));
    auto first = f.parameters(*f.find(1));
    auto items = f.items(first[0]);
    auto label = f.items(first[1]);
    for (uint64_t i = 2; i <= 5000; ++i)
        ASSERT_NE(f.find(i), nullptr);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].integer, 1);
    EXPECT_EQ(items[1].view(), "t1");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].view(), "l");
    EXPECT_EQ(f.items(f.parameters(*f.find(5000))[0])[1].view(), "t5000");
}

TEST(StepReader, ReadsLargeFilesFromDisk) {
    // Past the size where the text gets its own mapping.
    std::string data;
    for (int i = 1; i <= 60000; ++i)
        data += "#" + std::to_string(i) + "=IFCCARTESIANPOINT((" + std::to_string(i) + ".,0.,0.));\n";
    auto path =
        std::filesystem::temp_directory_path() / ("step-reader-" + std::to_string(::getpid()) + ".ifc");
    std::ofstream(path, std::ios::binary) << stepFile(data);
    File f;
    ASSERT_TRUE(f.read(path.string(), Parsing::OnDemand));
    std::filesystem::remove(path);
    EXPECT_TRUE(f.complete());
    ASSERT_EQ(f.instances().size(), 60000u);
    EXPECT_EQ(f.line(f.instances().back()), 60007u);
    EXPECT_DOUBLE_EQ(f.items(f.parameters(*f.find(60000))[0])[0].real, 60000.0);
}

// What the reader is told to parse while it indexes (on several threads for a large file) reads as it
// does when parsed on demand; a damaged one stays unparsed and is reported once, where it is read.
TEST(StepReader, InstancesParsedWhileIndexedReadAsOnDemand) {
    std::string data;
    for (int i = 1; data.size() < (size_t(3) << 20); ++i) {
        std::string n = std::to_string(i);
        data += i == 40000 ? "#" + n + "=IFCCARTESIANPOINT((1.,,2.));\n"
                           : "#" + n + (i % 3 ? "=IFCCARTESIANPOINT((" : "=IFCDIRECTION((") + n + ".,0.));\n";
    }
    auto path = std::filesystem::temp_directory_path() / ("step-now-" + std::to_string(::getpid()) + ".ifc");
    std::ofstream(path, std::ios::binary) << stepFile(data);
    File now, later;
    ASSERT_TRUE(now.read(path.string(), Parsing::OnDemand,
                         [](std::string_view n) { return n == "IFCCARTESIANPOINT"; }));
    ASSERT_TRUE(later.read(path.string(), Parsing::OnDemand));
    std::filesystem::remove(path);
    ASSERT_EQ(now.instances().size(), later.instances().size());
    EXPECT_TRUE(now.problems().empty());
    for (size_t i = 0; i < now.instances().size(); ++i) {
        const Instance& a = now.instances()[i];
        bool point = now.type(a) == "IFCCARTESIANPOINT" && now.number(a) != 40000;
        ASSERT_EQ(a.state, point ? Instance::State::Parsed : Instance::State::Unparsed) << now.number(a);
        if (now.number(a) % 997 == 0 || now.number(a) == 39999 || now.number(a) == 40001) {
            const Value* x = now.sound(i) ? &now.items(now.parameters(a)[0])[0] : nullptr;
            const Value* y =
                later.sound(i) ? &later.items(later.parameters(later.instances()[i])[0])[0] : nullptr;
            ASSERT_TRUE(x && y) << now.number(a);
            EXPECT_EQ(x->real, y->real) << now.number(a);
        }
    }
    EXPECT_EQ(now.find(40000), nullptr);
    EXPECT_EQ(now.find(40000), nullptr);
    EXPECT_EQ(later.find(40000), nullptr);
    ASSERT_EQ(now.problems().size(), 1u);
    ASSERT_EQ(later.problems().size(), 1u);
    EXPECT_EQ(now.problems()[0].line, later.problems()[0].line);
    EXPECT_EQ(now.problems()[0].message, later.problems()[0].message);
}

// Parsing ahead lists and parses the same instances whether the reader chose some while it indexed (it then
// goes through those alone) or not: also when asked for a type it did not choose, and when a number defined
// twice moved the positions.
TEST(StepReader, ParsingAheadGivesTheSameWhateverWasChosenWhileIndexing) {
    struct Case {
        const char* name;
        bool twice;
        std::vector<std::string_view> wanted, listed;
    };
    const Case cases[] = {
        {"within the chosen", false, {"IFCCARTESIANPOINT", "IFCDIRECTION"}, {"IFCDIRECTION"}},
        {"a type not chosen", false, {"IFCCARTESIANPOINT", "IFCLINE"}, {"IFCLINE"}},
        {"a number twice", true, {"IFCDIRECTION"}, {"IFCCARTESIANPOINT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data;
        for (int i = 1; data.size() < (size_t(3) << 20); ++i) {
            std::string n = std::to_string(i);
            const char* type = i % 7 == 0 ? "IFCLINE" : i % 3 ? "IFCCARTESIANPOINT" : "IFCDIRECTION";
            data += "#" + n + "=" + type + "((" + n + (i == 5000 ? ".,,0.));\n" : ".,0.));\n");
            if (c.twice && i == 20000)
                data += "#7=IFCDIRECTION((7.,0.));\n";
        }
        auto path =
            std::filesystem::temp_directory_path() / ("step-ahead-" + std::to_string(::getpid()) + ".ifc");
        std::ofstream(path, std::ios::binary) << stepFile(data);
        File chose, none;
        ASSERT_TRUE(chose.read(path.string(), Parsing::OnDemand, [](std::string_view n) {
            return n == "IFCCARTESIANPOINT" || n == "IFCDIRECTION";
        }));
        ASSERT_TRUE(none.read(path.string(), Parsing::OnDemand));
        std::filesystem::remove(path);
        auto marks = [](const File& f, const std::vector<std::string_view>& names) {
            std::vector<bool> marked(f.typeNames().size());
            for (size_t id = 0; id < marked.size(); ++id)
                marked[id] = std::find(names.begin(), names.end(), f.typeNames()[id]) != names.end();
            return marked;
        };
        auto a = chose.parseAhead(marks(chose, c.wanted), marks(chose, c.listed));
        auto b = none.parseAhead(marks(none, c.wanted), marks(none, c.listed));
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, b);
        ASSERT_EQ(chose.instances().size(), none.instances().size());
        for (size_t i = 0; i < chose.instances().size(); ++i) {
            const Instance &x = chose.instances()[i], &y = none.instances()[i];
            bool asked = std::find(c.wanted.begin(), c.wanted.end(), chose.type(x)) != c.wanted.end();
            if (asked) {
                ASSERT_EQ(x.state, y.state) << chose.number(x);
            }
            ASSERT_EQ(x.state, asked && chose.number(x) != 5000 ? Instance::State::Parsed : x.state)
                << chose.number(x);
        }
        EXPECT_EQ(chose.problems().size(),
                  none.problems().size()); // the damaged one is noted where it is read
    }
}

// The stores give back the room of their last blocks after indexing and after parsing ahead: what was
// parsed before stays, and what is parsed after (ahead on threads, then on demand) reads right.
TEST(StepReader, ValuesParsedAroundTheStoresGivingBackRoomReadRight) {
    std::string data;
    for (int i = 1; data.size() < (size_t(3) << 20); ++i) {
        const char* type = i % 7 == 0 ? "IFCLINE" : i % 3 ? "IFCCARTESIANPOINT" : "IFCDIRECTION";
        data += "#" + std::to_string(i) + "=" + type + "((" + std::to_string(i) + ".,0.));\n";
    }
    auto path = std::filesystem::temp_directory_path() / ("step-room-" + std::to_string(::getpid()) + ".ifc");
    std::ofstream(path, std::ios::binary) << stepFile(data);
    File f;
    ASSERT_TRUE(f.read(path.string(), Parsing::OnDemand,
                       [](std::string_view n) { return n == "IFCCARTESIANPOINT"; }));
    std::filesystem::remove(path);
    std::vector<bool> directions(f.typeNames().size());
    for (size_t id = 0; id < directions.size(); ++id)
        directions[id] = f.typeNames()[id] == "IFCDIRECTION";
    (void)f.parseAhead(directions, {});
    for (size_t i = 0; i < f.instances().size(); ++i) {
        const Instance& instance = f.instances()[i];
        ASSERT_TRUE(f.sound(i)) << f.number(instance);
        EXPECT_EQ(f.items(f.parameters(instance)[0])[0].real, double(f.number(instance)))
            << f.number(instance);
    }
}

// The file is mapped, not copied: another program that shortens it while it is held must not end the
// process. The lost part reads as zeros, so what is parsed from it is damaged, and the file says it changed.
TEST(StepReader, AFileShortenedWhileHeldIsNoted) {
    std::string data;
    for (int i = 1; i <= 3000; ++i)
        data += "#" + std::to_string(i) + "=IFCLABEL('" + std::string(40, 'x') + "');\n";
    auto path =
        std::filesystem::temp_directory_path() / ("step-shortened-" + std::to_string(::getpid()) + ".ifc");
    std::ofstream(path, std::ios::binary) << stepFile(data);
    File f;
    ASSERT_TRUE(f.read(path.string(), Parsing::OnDemand));
    ASSERT_NE(f.find(1), nullptr);
    EXPECT_FALSE(f.changed());
    std::filesystem::resize_file(path, 100);
    EXPECT_EQ(f.find(3000), nullptr) << "parsed from the lost part";
    EXPECT_TRUE(f.changed());
    EXPECT_NE(f.find(1), nullptr) << "parsed before: kept";
    File other; // a file read afterwards is not taken for changed
    ASSERT_TRUE(other.read(path.string(), Parsing::OnDemand));
    EXPECT_FALSE(other.changed());
    std::filesystem::remove(path);
}

// A large file is read and indexed in parts at once; the result must be that of one pass, also when a
// split falls inside a string or a comment that holds what looks like instances.
TEST(StepReader, LargeFilesIndexedInPartsMatchOnePass) {
    enum class Shape {
        Plain,
        InsideStrings, // strings and comments of many lines that look like instances
        Tiny,          // more instances than the room kept for a file of that size, of names short and long
    };
    struct Case {
        const char* name;
        Shape shape;
    };
    for (const Case& c : {Case{"plain", Shape::Plain}, Case{"instances inside strings", Shape::InsideStrings},
                          Case{"tiny instances", Shape::Tiny}}) {
        SCOPED_TRACE(c.name);
        std::string data;
        for (int i = 1; data.size() < (size_t(6) << 20); ++i) {
            std::string n = std::to_string(i);
            if (c.shape == Shape::InsideStrings) {
                data += "#" + n + "=IFCLABEL('a\n";
                for (int k = 0; k < 40; ++k)
                    data += "#" + std::to_string(k + 1) + "=IFCFAKE(1);\n";
                data += "');\n/* a comment\n#3=IFCFAKE();\n*/\n";
            } else if (c.shape == Shape::Tiny) {
                const char* names[] = {"A", "B (", "C", "D", "IFCFACE", "E", "F"};
                std::string name = i % 97 ? names[i % 7] : "IFCRELASSOCIATESWITHAVERYLONGNAMEINDEED";
                data += "#" + n + "=" + name + (name.back() == '(' ? "1);" : "(1);") + (i % 3 ? "" : "\n");
            } else {
                data += "#" + n + "=IFCCARTESIANPOINT((" + n + ".,0.,0.));\n";
            }
            if (i % (c.shape == Shape::InsideStrings ? 500 : 50000) == 0)
                data += "\n#" + n + "x=IFCWALL();\n"; // damaged: reported with its line
        }
        data += "#5=IFCWALL('twice');\n"; // defined twice: the first is kept
        std::string content = stepFile(data);
        auto path =
            std::filesystem::temp_directory_path() / ("step-parts-" + std::to_string(::getpid()) + ".ifc");
        std::ofstream(path, std::ios::binary) << content;
        File parts;
        ASSERT_TRUE(parts.read(path.string(), Parsing::OnDemand));
        std::filesystem::remove(path);
        File one;
        ASSERT_TRUE(one.parse(content, Parsing::Full));

        EXPECT_TRUE(parts.complete());
        ASSERT_EQ(parts.instances().size(), one.instances().size());
        size_t counted = 0; // the line breaks before here, for the line each instance must be on
        uint32_t line = 1;
        for (size_t i = 0; i < one.instances().size(); ++i) {
            const Instance &a = parts.instances()[i], &b = one.instances()[i];
            ASSERT_EQ(parts.number(a), one.number(b)) << i;
            line += uint32_t(std::count(content.begin() + std::ptrdiff_t(counted),
                                        content.begin() + std::ptrdiff_t(b.offset()), '\n'));
            counted = b.offset();
            ASSERT_EQ(one.line(b), line) << i;
            ASSERT_EQ(parts.line(a), line) << i;
            ASSERT_EQ(parts.type(a), one.type(b)) << i;
            ASSERT_EQ(a.offset(), b.offset()) << i;
            ASSERT_EQ(parts.typeNames()[a.typeId], parts.type(a)) << i;
        }
        EXPECT_EQ(parts.typeNames(), one.typeNames());
        ASSERT_EQ(parts.problems().size(), one.problems().size());
        for (size_t i = 0; i < one.problems().size(); ++i) {
            EXPECT_EQ(parts.problems()[i].line, one.problems()[i].line);
            EXPECT_EQ(parts.problems()[i].message, one.problems()[i].message);
        }
        EXPECT_EQ(parts.parameters(*parts.find(5))[0].kind, one.parameters(*one.find(5))[0].kind);
    }
}

// The index by number, whatever order the numbers come in and however the file is split into parts: each
// number finds its instance, a number in a gap or past the end finds none, and a duplicate is reported.
TEST(StepReader, FindsEveryNumberInAnyOrder) {
    constexpr uint64_t Count = 120000; // enough text to be indexed in parts
    struct Case {
        const char* name;
        uint64_t (*number)(uint64_t i); // of the i-th instance
    };
    // clang-format off
    const Case cases[] = {
        {"ascending with gaps", [](uint64_t i) { return 3 * i + 1 + i % 2; }},
        {"descending", [](uint64_t i) { return 2 * (Count - i); }},
        {"halves swapped", [](uint64_t i) { return i < Count / 2 ? i + Count / 2 + 1 : i - Count / 2 + 1; }},
        {"pairs swapped", [](uint64_t i) { return i ^ 1; }},
        {"ascending, the last defined twice", [](uint64_t i) { return i + 1 < Count ? 2 * i + 1 : 1; }},
        {"ascending but a few", [](uint64_t i) { return i % 5000 == 4999 ? i / 5000 * 2 + 1 : 2 * i + 100; }},
        {"ascending but a few, one defined twice",
         [](uint64_t i) { return i % 5000 == 4999 ? i / 5000 * 2 + 1 : i == 70000 ? 3 : 2 * i + 100; }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data;
        std::vector<uint64_t> numbers;
        for (uint64_t i = 0; i < Count; ++i) {
            numbers.push_back(c.number(i));
            data += "#" + std::to_string(numbers.back()) + "=IFCCARTESIANPOINT((" + std::to_string(i) +
                    ".,0.,0.));\n";
        }
        uint64_t highest = *std::max_element(numbers.begin(), numbers.end());
        std::vector<int64_t> expected(highest + 3, -1); // the first definition's index, by number
        for (uint64_t i = numbers.size(); i-- > 0;)
            expected[numbers[i]] = int64_t(i);
        File f;
        ASSERT_TRUE(f.parse(stepFile(data), Parsing::OnDemand));
        size_t twice = numbers.size() -
                       std::count_if(expected.begin(), expected.end(), [](int64_t i) { return i >= 0; });
        ASSERT_EQ(f.problems().size(), twice);
        ASSERT_EQ(f.instances().size(), numbers.size() - twice);
        for (uint64_t n = 0; n < expected.size(); ++n) {
            const Instance* found = f.find(n);
            if (expected[n] < 0) {
                ASSERT_EQ(found, nullptr) << n;
            } else {
                ASSERT_NE(found, nullptr) << n;
                ASSERT_EQ(f.number(*found), n);
                ASSERT_EQ(f.parameters(*found)[0].items[0].real, double(expected[n])) << n;
            }
        }
    }
}
