// Wildcard masks turned into regular expressions.
#include "rules/model/Search_mask.h"

#include <gtest/gtest.h>

namespace {

using predicate::makeSearchRegex;
using predicate::regexSearch;

// The rows of the table fill these fields by position; the two flags stand side by side, so
// swapping them in a row would still compile and test something else.
struct MaskCase {
    const char16_t* mask;
    bool matchCase;
    bool wholeWord;
    const char16_t* text;
    bool found;
};

TEST(SearchMaskTest, WildcardMasksFindTheirTexts) {
    // In a mask ? takes exactly one character and * a run that may be empty, while other signs of
    // regular expressions stand for themselves. So a**?*?b needs two characters between a and b:
    // a12b is found, a1b is not. A space takes one white-space character, a tab or U+00A0 too, but
    // not two spaces. The last row has many stars and a z that its text lacks, so a backtracking
    // search has many splits to try before it can answer no.
    const MaskCase cases[] = {
        {u"a.b", false, false, u"a.b", true},
        {u"a.b", false, false, u"axb", false},
        {u"a?b", false, false, u"a.b", true},
        {u"a?b", false, false, u"axb", true},
        {u"1+1", false, false, u"1+1", true},
        {u"1+1", false, false, u"11", false},
        {u"(x)", false, false, u"(x)", true},
        {u"(x)", false, false, u"x", false},
        {u"[a]{2}|^$-", false, false, u"[a]{2}|^$-", true},
        {u"wall*type", false, false, u"Wall type", true},
        {u"wall*type", true, false, u"Wall type", false},
        {u"net area", false, false, u"Net area", true},
        {u"net area", false, false, u"net\tarea", true},
        {u"net area", false, false, u"net\u00A0area", true},
        {u"net area", false, false, u"net  area", false},
        {u"area", false, true, u"Net area", true},
        {u"area", false, true, u"Areas", false},
        {u"ar*a", false, true, u"Net area", true},
        {u"ar?a", false, true, u"Net area", true},
        {u"", false, false, u"anything", true},
        {u"", false, false, u"", true},
        {u"a\\b", false, false, u"a\\b", true},
        {u"a\\b", false, false, u"ab", false},
        {u"ż*ł", false, false, u"ŻÓŁW", true},
        {u"a**?*?b", false, false, u"a12b", true},
        {u"a**?*?b", false, false, u"a1b", false},
        {u"**t****t*z", false, true, u"Net area of the outer Wall type 1+1 (x) [a] end", false},
    };
    for (const MaskCase& c : cases) {
        // The last argument chooses how the mask is read: false as wildcards, true as a regular
        // expression.
        auto regex = makeSearchRegex(c.mask, c.matchCase, c.wholeWord, false);
        ASSERT_TRUE(regex);
        EXPECT_EQ(regexSearch(*regex, c.text), c.found)
            << UnicodeString(c.mask).toUtf8() << " in " << UnicodeString(c.text).toUtf8();
    }
}

// The fewest characters a text needs for the mask to find it: every text found holds as many, a text of
// just as many is found, and the count stops once it is past what was asked for.
TEST(SearchMaskTest, ShortestHitIsWhatTheMaskNeedsOfAText) {
    struct Case {
        const char16_t* mask;
        size_t shortest;
        const char16_t* hit; // a text of that many characters that it finds
    };
    for (Case c :
         {Case{u"", 0, u""}, Case{u"a.b", 3, u"A.B"}, Case{u"a?b", 3, u"a\u00E9b"}, Case{u"**", 0, u""},
          Case{u"wall*type", 8, u"walltype"}, Case{u"net area", 8, u"net\tarea"},
          Case{u"\U0001F600*x", 2, u"\U0001F600x"}, Case{u"a**?*?b", 4, u"a12b"}}) {
        // The limit of 100 lies above each expected length, so the counts come back exact. U+1F600
        // fills two UTF-16 units but counts as one character, hence 2 and not 3 for the mask with
        // the star and x.
        size_t shortest = predicate::shortestHit(c.mask, 100);
        EXPECT_EQ(shortest, c.shortest) << UnicodeString(c.mask).toUtf8();
        EXPECT_TRUE(regexSearch(*makeSearchRegex(c.mask, false, false, false), c.hit))
            << UnicodeString(c.mask).toUtf8();
    }
    // Past the limit the answer is the limit plus one: 201 for 200, not 50000.
    EXPECT_EQ(predicate::shortestHit(UnicodeString(50000, u'a'), 200), 201u);
}

TEST(SearchMaskTest, BadRegularExpressionFindsNothingAndRaisesNothing) {
    auto regex = makeSearchRegex(u"(unclosed[", false, false, true);
    // A pattern that does not compile still gives an object to search with; it then answers false
    // even for the pattern's own text.
    ASSERT_TRUE(regex);
    EXPECT_FALSE(regexSearch(*regex, u"(unclosed["));
    auto good = makeSearchRegex(u"^a.c$", true, true, true);
    EXPECT_TRUE(regexSearch(*good, u"abc"));
    EXPECT_FALSE(regexSearch(*good, u"ABC"));
}

TEST(SearchMaskTest, UnpairedSurrogatesNeitherThrowNorBreakTheMask) {
    // The high surrogate is followed by a bracket instead of its low half, and that bracket must
    // still be matched as itself.
    const UnicodeString lone = u"a" + UnicodeString(1, char16_t(0xD803)) + u"(x";
    auto regex = makeSearchRegex(lone, false, false, false);
    ASSERT_EQ(regex->status(), 0);
    EXPECT_TRUE(regexSearch(*regex, lone));
    EXPECT_TRUE(
        regexSearch(*makeSearchRegex(u"x", false, false, false), UnicodeString(1, char16_t(0xDC00)) + u"x"));
    EXPECT_TRUE(regexSearch(*makeSearchRegex(u"\U0001F600*", false, false, false), u"\U0001F600!"));
}

TEST(SearchMaskTest, ReplaceUsesPerlFormats) {
    // The C++ literal holds the format \\$0, an escaped backslash and then the whole match, so +
    // becomes \+.
    EXPECT_EQ(predicate::regexReplace(u"a+b.c", u"[+.]", u"\\\\$0"), u"a\\+b\\.c");
    EXPECT_EQ(predicate::regexReplace(u"x*y*", u"\\*", u".*?"), u"x.*?y.*?");
    // The pattern does not compile, and the text comes back unchanged.
    EXPECT_EQ(predicate::regexReplace(u"keep", u"(", u"z"), u"keep");
}

} // namespace
