// Buffers, counted strings, the delimited-line splitter and the library's text table.
#include "zk/util/Csv_file.h"
#include "zk/util/Zk_localization.h"
#include "zk/util/Zkbuff.h"
#include "zk/util/Zkstr.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Checks the utility containers and text helpers by driving each with literal input and comparing
// exact results, including what happens on null, empty and oversized input. split feeds one text
// to a fresh Csv_Buffer and copies the items into owned strings, so the splitter tests can compare
// whole field lists. The library text tests share one translator hook, which their fixture resets
// after each test; the other tests build the objects they use themselves.
std::vector<std::string> split(std::string text, char separator = ',', bool multiline = false) {
    Csv_Buffer csv(separator, multiline);
    csv.split(text);
    std::vector<std::string> fields;
    for (int i = 0; i < csv.count(); ++i)
        fields.emplace_back(csv.item(i));
    return fields;
}

using Fields = std::vector<std::string>;

TEST(CsvBufferTest, SplitsQuotesAndEscapes) {
    EXPECT_EQ(split("a,b,"), (Fields{"a", "b"})); // the trailing empty field is dropped
    EXPECT_EQ(split("a,,b"), (Fields{"a", "", "b"}));
    // A backslash takes the separator's meaning away and is itself dropped from the field.
    EXPECT_EQ(split("a\\,b,c"), (Fields{"a,b", "c"}));
    EXPECT_EQ(split("\"x,y\",z"), (Fields{"x,y", "z"}));
    // Inside a quoted field a doubled quote stands for one quote.
    EXPECT_EQ(split("\"say \"\"hi\"\"\",2"), (Fields{"say \"hi\"", "2"}));
    // A lone quote with nothing after it stays as text instead of opening an empty field.
    EXPECT_EQ(split("\""), (Fields{"\""}));
    // An empty text gives no fields at all, not one empty field.
    EXPECT_EQ(split(""), Fields{});
    EXPECT_EQ(split("a;b", ';'), (Fields{"a", "b"}));
}

TEST(CsvBufferTest, MultilineQuotedFieldEndsOnlyBeforeASeparatorOrLineEnd) {
    // The quote after a is followed by b, so it is text; the quote after c is followed by a comma,
    // so it closes the field.
    EXPECT_EQ(split("\"a\"b,c\",d", ',', true), (Fields{"a\"b,c", "d"}));
    // In single-line mode the same text splits at its first comma and keeps its quotes, and the
    // comma after the later quote no longer splits.
    EXPECT_EQ(split("\"a\"b,c\",d", ',', false), (Fields{"\"a\"b", "c\",d"}));
    EXPECT_EQ(split("\"l1\r\nl2\",z", ',', true), (Fields{"l1\r\nl2", "z"}));
}

TEST(CsvBufferTest, TheByteBaIsAnOrdinaryLetter) {
    // 0xBA is "ş" in the code page: it must not split a field.
    EXPECT_EQ(split("a\xBA"
                    "b,c"),
              (Fields{"a\xBA"
                      "b",
                      "c"}));
    EXPECT_EQ(split("\xBA,\xBA", ',', true), (Fields{"\xBA", "\xBA"}));
}

TEST(DptrVctTest, GrowsToThreeTimesItsSizeWithZeroedRoom) {
    Dptr_vct<int> v(1);
    std::vector<int> rooms;
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(v.add(i + 1), i + 1);
        // Notes each capacity once, when it changes. Room grows only when it is full, so the 28th
        // item takes it from 27 to 81.
        if (rooms.empty() || rooms.back() != v.capacity())
            rooms.push_back(v.capacity());
    }
    EXPECT_EQ(rooms, (std::vector<int>{1, 3, 9, 27, 81}));
    // b - a is positive when b is larger, which puts larger values first; the last value added,
    // 30, comes to the front.
    v.sort([](int a, int b) { return b - a; });
    EXPECT_EQ(v[0], 30);
    // Clearing gives up the room as well as the items.
    v.clear();
    EXPECT_EQ(v.capacity(), 0);
}

TEST(ZkStrTest, Operations) {
    ZkStr s;
    EXPECT_EQ(s.length(), 0);
    // A null text counts as equal to an empty string here, but not in the exact comparison that
    // follows.
    EXPECT_TRUE(s.equals_ignoring_case(nullptr));
    EXPECT_FALSE(s.equals(nullptr));
    EXPECT_FALSE(s.ends_with("a"));
    s.assign("Za\xBF\xF3\xB3\xE6"); // Zażółć
    // Appending a zero byte adds nothing, so the length stays at the six one-byte letters.
    s.append('\0');
    EXPECT_EQ(s.length(), 6);
    s.append(" gęślą");
    EXPECT_TRUE(s.ends_with("gęślą"));
    // Case folding covers the code page's own letters: 0xA3 pairs with 0xB3. The literals are cut
    // because D and d are hex digits.
    EXPECT_TRUE(ZkStr("\xA3\xF3"
                      "DZ")
                    .equals_ignoring_case("\xB3\xF3"
                                          "dz")); // ŁóDZ / łódz
    s.truncate(2);
    EXPECT_TRUE(s.equals("Za"));
    s.clear();
    EXPECT_STREQ(s.c_str(), "");
    ZkStr copy = s;
    copy.assign(nullptr);
    EXPECT_EQ(copy.length(), 0);
}

TEST(ZkBuffTest, AppendsAndRefusesWhatItCannotHold) {
    ZkBuff b;
    for (int i = 0; i < 1000; ++i)
        b.append("ab", 2);
    b.append_byte('!');
    EXPECT_EQ(b.length(), 2001);
    EXPECT_EQ(b.view().substr(1998), "ab!");
    // append_place lengthens the buffer by 3 and answers the start of the new room for the caller
    // to fill, so the length goes from 2001 to 2004.
    char* place = b.append_place(3);
    EXPECT_EQ(place, b.data() + 2001);
    // A null source is accepted when the length is 0 and changes nothing.
    b.append(nullptr, 0);
    EXPECT_EQ(b.length(), 2004);
    // A size the 32-bit buffer cannot hold reaches the caller as an exception, not a process exit.
    EXPECT_THROW(b.append_place(INT_MAX), std::bad_alloc);
    // The refused request leaves the length as it was.
    EXPECT_EQ(b.length(), 2004);

    const char text[] = "fixed";
    // A lent buffer shows the given text but cannot be extended; both ways of appending throw.
    ZkBuff lent = ZkBuff::lend(text, 5);
    EXPECT_EQ(lent.view(), "fixed");
    EXPECT_THROW(lent.append("x", 1), ZkReadException);
    EXPECT_THROW(lent.append_byte('x'), ZkReadException);

    Zk_Dyn_Buff scratch;
    EXPECT_NE(scratch.ensure(10), nullptr);
    // ensure only grows: asking for 5 after 10 keeps the room of 10.
    scratch.ensure(5);
    EXPECT_EQ(scratch.capacity(), 10);
}

TEST(ZkStrTest, CommandLineAndCopies) {
    // A run of blanks separates once, quotes keep the blank inside a path and are dropped, and
    // backslashes stay as they are.
    EXPECT_EQ(split_command_line("prog  \"C:\\My Files\\a.ifc\" -x"),
              (std::vector<std::string>{"prog", "C:\\My Files\\a.ifc", "-x"}));
    EXPECT_EQ(split_command_line("\"open"), (std::vector<std::string>{"open"}));
    // The copy belongs to the caller, who releases it with std::free.
    char* c = str_dup("abc");
    EXPECT_STREQ(c, "abc");
    std::free(c);
    char16_t* w = wcs_dup(u"ab");
    EXPECT_EQ(std::u16string(w), u"ab");
    std::free(w);
    EXPECT_EQ(str_dup(nullptr), nullptr);
}

class LibraryTextTest : public ::testing::Test {
protected:
    // The translator outlives a test, so it is taken out here; otherwise the next test would read
    // translated texts.
    void TearDown() override { set_library_translator(nullptr); }
};

TEST_F(LibraryTextTest, DefaultsHookAndColumnCaptions) {
    EXPECT_EQ(library_text(26), u"Błąd");
    EXPECT_EQ(library_text(0), u"Zamknij");
    EXPECT_EQ(library_text(86), u"Otwórz w domyślnym programie");
    EXPECT_EQ(library_text_key(53), nullptr);
    // The indexes 0 to 86 are 87 places, of which 84 have a key; index 53 is one of the three
    // gaps.
    int entries = 0;
    for (int i = 0; i <= 86; ++i)
        entries += library_text_key(i) != nullptr;
    EXPECT_EQ(entries, 84);
    EXPECT_EQ(translate_column_caption("col.x", u"Default"), u"Default");

    // This translator answers an empty text for other keys. The library uses that empty answer as
    // it is and does not fall back to its default.
    set_library_translator([](const char* key) -> std::u16string {
        return std::string_view(key) == "warning.error" ? u"Error" : u"";
    });
    EXPECT_EQ(library_text(26), u"Error");
    EXPECT_EQ(library_text(0), u"");
    EXPECT_EQ(translate_column_caption("col.x", u"Default"), u"");
}

TEST_F(LibraryTextTest, TranslatedFormatsNeedTheDefaultsConversions) {
    set_library_translator([](const char* key) -> std::u16string {
        std::string_view k = key;
        if (k == "editor.too_high_value")
            return u"Too high: %s"; // would read a double as a text pointer
        if (k == "editor.too_low_value")
            return u"Too low.\r\n\r\nThe minimum is %lf (100%%)";
        // One %d more than the default has, so this translation is refused and the default is
        // used.
        if (k == "schedule.quarter_year_short")
            return u"Q%s %d %d";
        return u"";
    });
    EXPECT_EQ(library_format(16), u"Zbyt duża wartość.\r\n\r\nMaksymalna wartość to %lf");
    // %% prints a percent sign and takes no argument, so the translation still matches the
    // default's single %lf and is accepted.
    EXPECT_EQ(library_format(17), u"Too low.\r\n\r\nThe minimum is %lf (100%%)");
    EXPECT_EQ(library_format(69), u"%s kw. %d");
    EXPECT_TRUE(same_format_conversions(u"%d. day", u"%d. dzień"));
    EXPECT_FALSE(same_format_conversions(u"%d of %d KB", u"%d KB"));
    // A single percent sign at the end is not ignored: it makes the two texts differ.
    EXPECT_FALSE(same_format_conversions(u"50%", u"50"));
}

} // namespace
