// Colour gradients: colours at and between stops, spreading, recolouring and their XML.
#include "rules/model/Gradient.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using predicate::Gradient;
using predicate::Point;

// Gradients are built in memory, asked for colours by number, text or boolean, respaced and
// recoloured, and passed through XML. The kind steers the lookup: interpolation for Continuous,
// whole steps for Discreet and text keys for List. Most tests work on local values only; the list
// test also changes the global FormatSettings and has to put it back. A colour of 0 is the answer
// when no stop applies, so it doubles as the mark of a failed lookup.
constexpr uint32_t red = 0xFF0000FF, blue = 0xFFFF0000, green = 0xFF00FF00;
constexpr uint32_t A = 0xFF000001, B = 0xFF000002, C = 0xFF000003;

// Assigning the points does not fill the text index, so it is rebuilt here and list lookups work
// on the result at once.
Gradient make(int32_t kind, std::initializer_list<Point> points) {
    Gradient g;
    g.kind = kind;
    g.points = points;
    g.rebuildTextIndex();
    return g;
}

// The gradient is saved below a Column element, and the XML declaration is cut off after its
// closing mark, so expectations hold the elements alone.
std::string xmlOf(const Gradient& g) {
    TXMLDocument doc = TXMLDocument::Create(u"Column");
    xml::saveChild(g, doc.DocumentElement());
    std::string text = doc.SaveToXML();
    return text.substr(text.find("?>") + 2);
}

// Goes through text and a new document, so nothing but what was written can reach the loaded
// gradient.
Gradient reload(const Gradient& g) {
    TXMLDocument doc;
    doc.LoadFromXML(xmlOf(g));
    Gradient out;
    xml::loadChild(out, doc.DocumentElement());
    return out;
}

TEST(GradientTest, MixTruncatesEveryChannel) {
    // Half of 255 is 127.5, and the fraction is cut off and not rounded, so red and blue both
    // become 0x7F. The last case shows alpha treated the same way.
    EXPECT_EQ(predicate::mixColors(red, blue, 0.5), 0xFF7F007Fu);
    EXPECT_EQ(predicate::mixColors(red, blue, 0), red);
    EXPECT_EQ(predicate::mixColors(red, blue, 1), blue);
    EXPECT_EQ(predicate::mixColors(0x00000000, 0xFF000000, 0.5), 0x7F000000u);
}

TEST(GradientTest, ContinuousAndDiscreteColoursAtAndBetweenStops) {
    Gradient continuous = make(Gradient::Continuous, {{red, 0}, {blue, 10}});
    EXPECT_EQ(continuous.continuousColor(5), 0xFF7F007Fu);
    // Numbers outside the stops take the colour of the nearer end; there is no extrapolation.
    EXPECT_EQ(continuous.continuousColor(-3), red);
    EXPECT_EQ(continuous.continuousColor(10), blue);
    EXPECT_EQ(continuous.continuousColor(11), blue);
    EXPECT_EQ(continuous.continuousColor(std::nan("")), 0u);
    EXPECT_EQ(Gradient().continuousColor(1), 0u);

    Gradient discrete = make(Gradient::Discreet, {{A, 0}, {B, 10}, {C, 20}});
    // Between stops the upper one decides, so 5 gives B, and a number equal to an inner stop
    // already belongs to the next step, so 10 gives C. At or below the first stop the answer is A,
    // and from the last one on it is C.
    const std::pair<double, uint32_t> cases[] = {{-1, A}, {0, A}, {5, B}, {10, C}, {20, C}, {25, C}};
    for (auto [x, colour] : cases)
        EXPECT_EQ(discrete.discreteColor(x), colour) << x;
    EXPECT_EQ(discrete.discreteColor(std::nan("")), 0u);
    EXPECT_EQ(discrete.colorOfNumber(5), B);
    // A kind outside the known ones yields no colour instead of falling back to one of the
    // lookups.
    discrete.kind = 7;
    EXPECT_EQ(discrete.colorOfNumber(5), 0u);
}

TEST(GradientTest, ListColoursByText) {
    // Text a occurs twice and the later stop wins. The lookup is also case-sensitive, so A finds
    // nothing.
    Gradient list = make(Gradient::List, {{A, 0, u"a"}, {B, 0, u"b"}, {C, 0, u"a"}});
    EXPECT_EQ(list.colorOfText(u"a"), C);
    EXPECT_EQ(list.colorOfText(u"A"), 0u);
    // A stop without text is a valid entry and answers for the empty text.
    Gradient withEmpty = make(Gradient::List, {{A, 0, u"x"}, {B, 0}});
    EXPECT_EQ(withEmpty.colorOfText(u""), B);
    Gradient yesNo = make(Gradient::List, {{A, 0, u"yes"}, {B, 0, u"no"}});
    EXPECT_EQ(yesNo.colorOfBool(true), A);
    EXPECT_EQ(yesNo.colorOfBool(false), B);
    // A number is looked up by its text with at most six decimals and no trailing zeros:
    // 3.14159265 becomes 3.141593, and 7.0000001 becomes 7.
    Gradient numbers = make(Gradient::List, {{A, 0, u"12.5"}, {B, 0, u"3.141593"}, {C, 0, u"7"}});
    EXPECT_EQ(numbers.colorOfValue(12.5), A);
    EXPECT_EQ(numbers.colorOfValue(3.14159265), B);
    EXPECT_EQ(numbers.colorOfValue(7.0000001), C);
    EXPECT_EQ(numbers.colorOfNumber(12.5), A);
    // FormatSettings is global, so it is saved and restored around the check to keep the comma
    // away from later tests.
    TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = u',';
    EXPECT_EQ(numbers.colorOfValue(12.5), A); // keys keep their point in every locale
    FormatSettings = saved;
}

TEST(GradientTest, SpreadingAndRecolouring) {
    Gradient g = make(Gradient::Continuous, {{red, 0}, {0, 3}, {0, 7}, {0, 10}});
    // The ends 0 and 10 stay, and the two inner stops move to one third and two thirds of the way,
    // replacing 3 and 7.
    g.spreadValues(false);
    EXPECT_DOUBLE_EQ(g.points[1].value, 10.0 / 3);
    EXPECT_DOUBLE_EQ(g.points[2].value, 20.0 / 3);
    EXPECT_EQ(g.points[3].value, 10);

    Gradient discrete = make(Gradient::Discreet, {{red, 0}, {0, 3}, {0, 10}});
    // Discrete stops keep their own values unless the spreading is forced; only then does the
    // middle one move from 3 to 5.
    discrete.spreadValues(false);
    EXPECT_EQ(discrete.points[1].value, 3);
    discrete.spreadValues(true);
    EXPECT_EQ(discrete.points[1].value, 5);
    // Neither end has a colour here, and the unforced call leaves the inner stop at 3 instead of
    // moving it to 5.
    Gradient uncoloured = make(Gradient::Continuous, {{0, 0}, {green, 3}, {0, 10}});
    uncoloured.spreadValues(false);
    EXPECT_EQ(uncoloured.points[1].value, 3);

    // An end without a number bounds nothing: the inner stops keep their values, whatever the force.
    // Ends far apart near the largest doubles spread to finite values.
    const double none = predicate::NoNumber, big = 1.5e308;
    for (auto ends : {std::pair{none, 10.0}, std::pair{0.0, none}, std::pair{std::nan(""), 10.0}}) {
        Gradient open = make(Gradient::Continuous, {{red, ends.first}, {0, 3}, {0, 7}, {blue, ends.second}});
        open.spreadValues(true);
        EXPECT_EQ(open.points[1].value, 3) << ends.first << " " << ends.second;
        EXPECT_EQ(open.points[2].value, 7) << ends.first << " " << ends.second;
    }
    // The distance between the ends, 3e308, is more than a double can hold, so a plain last minus
    // first would be infinite. The inner stops must still come out at -5e307 and 5e307.
    Gradient far = make(Gradient::Continuous, {{red, -big}, {0, 0}, {0, 0}, {blue, big}});
    far.spreadValues(false);
    EXPECT_DOUBLE_EQ(far.points[1].value, -big / 3);
    EXPECT_DOUBLE_EQ(far.points[2].value, big / 3);

    Gradient scale = make(Gradient::Continuous, {{red, 0}, {green, 1}, {blue, 100}});
    Gradient five = make(Gradient::Continuous, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}});
    // Colours are carried over by position and not by value: stop 1 of 5 lies a quarter of the
    // way, which is half-way between the first two of three stops, although their values are 0, 1
    // and 100.
    five.recolorFrom(scale);
    EXPECT_EQ(five.points[0].colour, red);
    EXPECT_EQ(five.points[1].colour, predicate::mixColors(red, green, 0.5));
    EXPECT_EQ(five.points[2].colour, green);
    EXPECT_EQ(five.points[3].colour, predicate::mixColors(green, blue, 0.5));
    EXPECT_EQ(five.points[4].colour, blue);
    // A single stop has no position between two ends, so it loses its colour A and ends up with 0.
    Gradient one = make(Gradient::Continuous, {{A, 0}});
    one.recolorFrom(scale);
    EXPECT_EQ(one.points[0].colour, 0u);
    EXPECT_EQ(Gradient::colorAtPosition(one, 0, 1), 0u);
}

TEST(GradientTest, XmlFormAndRoundTrip) {
    // Attributes at their defaults are left out: colour 0, NoNumber and an empty text. The second
    // point is all defaults and vanishes completely.
    Gradient g = make(Gradient::List, {{red, 12.5, u"a"}, {0, predicate::NoNumber}, {0, -1}});
    EXPECT_EQ(xmlOf(g),
              R"(<Column><Gradient Type="List"><Point Color="4278190335" Value="12.500000" Text="a"/>)"
              R"(<Point Value="-1.000000"/></Gradient></Column>)");
    Gradient back = reload(g);
    EXPECT_EQ(back.kind, Gradient::List);
    ASSERT_EQ(back.points.size(), 2u); // the point at its defaults was not written
    EXPECT_EQ(back.points[0].colour, red);
    EXPECT_EQ(back.points[0].value, 12.5);
    EXPECT_EQ(back.points[1].value, -1);
    EXPECT_EQ(back.points[1].text, u"");
    // Loading also builds the text index, so the lookup works without a further call.
    EXPECT_EQ(back.colorOfText(u"a"), red);

    Gradient continuous = make(Gradient::Continuous, {{A, 1}});
    // Continuous is the default kind and is therefore not written.
    EXPECT_EQ(xmlOf(continuous).find("Type"), std::string::npos);
    // Without points no element is written at all, so a kind set on an empty gradient does not
    // survive saving.
    Gradient kindOnly;
    kindOnly.kind = Gradient::Discreet;
    EXPECT_EQ(xmlOf(kindOnly).find("Gradient"), std::string::npos);
}

TEST(GradientTest, LoadingTakesEveryChildAndFallsBack) {
    TXMLDocument doc;
    doc.LoadFromXML(R"(<Gradient Type="list"><Point Value="abc" Text="t"/><Other Color="5"/>)"
                    R"(<Point Value=" 2.5x"/></Gradient>)");
    Gradient g;
    g.kind = Gradient::Discreet;
    g.load(doc.DocumentElement());
    // Kind names are case-sensitive: the unknown name list gives Continuous and does not keep the
    // Discreet set before.
    EXPECT_EQ(g.kind, Gradient::Continuous);
    ASSERT_EQ(g.points.size(), 3u);
    // An unreadable number becomes 0, while a missing Value gives NoNumber. For the third point
    // the leading blank and the trailing x are ignored, which leaves 2.5.
    EXPECT_EQ(g.points[0].value, 0);
    EXPECT_EQ(g.points[1].colour, 5u);
    EXPECT_EQ(g.points[1].value, predicate::NoNumber);
    EXPECT_EQ(g.points[2].value, 2.5);
    EXPECT_EQ(g.colorOfText(u"t"), 0u);

    // Colours are stricter than values: a text that is not a number throws.
    doc.LoadFromXML(R"(<Gradient><Point Color="red"/></Gradient>)");
    EXPECT_THROW(g.load(doc.DocumentElement()), EConvertError);
}

} // namespace
