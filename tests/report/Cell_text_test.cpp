// Shared cell texts, the run's text pool and the map from object ids to rows.
#include "report/engine/Id_map.h"
#include "report/model/Cell_text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using xls::CellText;

TEST(CellTextTest, CopiesShareOneTextAndOutliveTheOriginal) {
    CellText copy;
    {
        CellText original(u"Storey 1");
        copy = original;
        EXPECT_EQ(copy.data(), original.data()); // shared, not copied
        CellText moved(std::move(original));
        EXPECT_TRUE(original.empty());
        EXPECT_EQ(moved, copy);
    }
    EXPECT_EQ(copy, u"Storey 1");
    EXPECT_EQ(copy.size(), 8u);
    EXPECT_EQ(copy.data()[copy.size()], u'\0'); // ended by a zero for the C interfaces
    copy = copy;                                // self-assignment keeps the text
    EXPECT_EQ(copy.str(), u"Storey 1");
}

TEST(CellTextTest, EmptyTextsAndEqualityOfCodeUnits) {
    EXPECT_TRUE(CellText(u"").empty());
    EXPECT_TRUE(CellText(static_cast<const char16_t*>(nullptr)).empty());
    EXPECT_EQ(CellText(), CellText(u""));
    EXPECT_EQ(CellText().data()[0], u'\0');
    EXPECT_EQ(CellText(u"a"), CellText(u"a")); // separate texts, same code units
    EXPECT_FALSE(CellText(u"a") == CellText(u"A"));
    std::u16string withZero(u"a\0b", 3);
    EXPECT_EQ(CellText(withZero).view(), withZero);
    EXPECT_FALSE(CellText(withZero) == CellText(u"a"));
}

TEST(CellTextTest, AZeroEndedTextEqualsAViewOnlyWhenBothEndTogether) {
    struct Case {
        const char16_t* text;
        std::u16string_view view;
        bool same;
    } cases[] = {
        {u"Name", u"Name", true}, {u"Nam", u"Name", false}, {u"Names", u"Name", false},
        {u"", u"", true},         {u"x", u"", false},       {u"a", std::u16string_view(u"a\0", 2), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xls::sameText(c.text, c.view), c.same) << std::string(c.view.begin(), c.view.end());
}

TEST(TextPoolTest, ATextMetAgainIsTheSameSharedText) {
    xls::TextPool pool;
    CellText first = pool.intern(u"REI60");
    // Enough distinct texts to make the pool grow several times.
    for (int i = 0; i < 5000; ++i) {
        std::u16string text = u"Object ";
        for (char c : std::to_string(i))
            text.push_back(char16_t(c));
        EXPECT_EQ(pool.intern(text), text);
    }
    CellText again = pool.intern(u"REI60");
    EXPECT_EQ(again.data(), first.data());
    EXPECT_NE(pool.intern(u"REI90").data(), first.data());
    EXPECT_TRUE(pool.intern(u"").empty());
    pool.clear();
    EXPECT_EQ(first, u"REI60"); // the cells keep their texts when the pool goes
}

TEST(IdMapTest, SetFindOverwriteAndGrow) {
    exporter::IdMap<int> map;
    EXPECT_EQ(map.find(7), nullptr);
    map.set(0, 1); // no object
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.find(0), nullptr);
    for (uint64_t id = 1; id <= 10000; ++id)
        map.set(id * 3, int(id));
    map.set(30, -1);
    EXPECT_EQ(map.size(), 10000u);
    ASSERT_NE(map.find(30), nullptr);
    EXPECT_EQ(*map.find(30), -1);
    EXPECT_EQ(*map.find(30000), 10000);
    EXPECT_EQ(map.find(31), nullptr);
    EXPECT_EQ(map.find(uint64_t(1) << 63), nullptr);
    map.clear();
    EXPECT_EQ(map.find(30), nullptr);
}

} // namespace
