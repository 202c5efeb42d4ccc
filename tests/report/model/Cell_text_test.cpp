// Shared cell texts, the run's text pool and the map from object ids to rows.
#include "report/engine/Id_map.h"
#include "report/model/Cell_text.h"

#include <gtest/gtest.h>
#include <memory_resource>
#include <string>
#include <vector>

namespace {

using xls::CellText;

std::u16string numbered(std::u16string text, int i) {
    for (char c : std::to_string(i))
        text.push_back(char16_t(c));
    return text;
}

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

// A joined text is formed from the text it replaces: the new text is copied before the old one goes.
TEST(CellTextTest, APlacedTextMayBeFormedFromTheTextItReplaces) {
    std::pmr::monotonic_buffer_resource storage;
    CellText text(u"Storey 1");
    text.placeIn(storage, text.view());
    EXPECT_EQ(text, u"Storey 1");
    text.placeIn(storage, text.view().substr(0, 6));
    EXPECT_EQ(text, u"Storey");
}

// A placed text forms its hash only when asked: it still keys and compares as the same text of the heap.
TEST(CellTextTest, APlacedTextHashesAndComparesAsTheSameTextOfItsOwn) {
    std::pmr::monotonic_buffer_resource storage;
    CellText placed, other;
    placed.placeIn(storage, u"REI 60");
    other.placeIn(storage, u"REI 90");
    CellText own(u"REI 60");
    EXPECT_EQ(placed, own);
    EXPECT_EQ(own, placed);
    EXPECT_EQ(placed.hash(), own.hash());
    EXPECT_FALSE(placed == other);
    EXPECT_FALSE(own == other);
    CellText copy = placed;
    EXPECT_NE(copy.data(), placed.data()); // a text of its own
    EXPECT_EQ(copy.hash(), own.hash());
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
        std::u16string text = numbered(u"Object ", i);
        EXPECT_EQ(pool.intern(text), text);
    }
    CellText again = pool.intern(u"REI60");
    EXPECT_EQ(again.data(), first.data());
    EXPECT_NE(pool.intern(u"REI90").data(), first.data());
    EXPECT_TRUE(pool.intern(u"").empty());
    pool.clear();
    EXPECT_EQ(first, u"REI60"); // the cells keep their texts when the pool goes
}

// A storage that counts the texts placed in it.
class CountingStorage : public std::pmr::memory_resource {
public:
    int placed = 0;

private:
    void* do_allocate(size_t bytes, size_t alignment) override {
        ++placed;
        return upstream.allocate(bytes, alignment);
    }
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
    std::pmr::monotonic_buffer_resource upstream;
};

// A column of distinct texts is placed in the sheet's storage instead of filling the pool; once its texts
// repeat again, they are shared again. Every cell keeps its own text either way.
TEST(TextPoolTest, DistinctTextsArePlacedAndRepeatedOnesShared) {
    CountingStorage storage;
    xls::TextPool pool(&storage);
    std::vector<CellText> cells(6000);
    for (int i = 0; i < 1000; ++i)
        pool.set(cells[size_t(i)], numbered(u"Basic Wall:Interior ", i));
    EXPECT_GE(storage.placed, 1000); // pooled or placed, each new text is kept in the storage
    // Decided after a few hundred: a text met again is now placed again, not looked up.
    CellText again;
    pool.set(again, numbered(u"Basic Wall:Interior ", 999));
    EXPECT_EQ(again, cells[999]);
    EXPECT_NE(again.data(), cells[999].data());
    int placedBefore = storage.placed;
    // The texts given by address: repeated ones come at one address, which stands for its text while
    // the pool lasts.
    std::u16string rating = u"REI 60";
    for (int i = 1000; i < 5500; ++i)
        pool.set(cells[size_t(i)], rating.c_str());
    EXPECT_GT(storage.placed, placedBefore);
    // A look again has found them repeated: no more are placed.
    int placedAfter = storage.placed;
    for (int i = 5500; i < 6000; ++i)
        pool.set(cells[size_t(i)], rating.c_str());
    EXPECT_EQ(storage.placed, placedAfter);
    EXPECT_EQ(cells[5998].data(), cells[5999].data());
    // The pool keeps its texts in the storage too: a text pooled there is shared as it is, and a copy
    // of it is a text of its own that outlives the storage's rows.
    EXPECT_EQ(pool.intern(u"REI 60").data(), cells[5999].data());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(cells[size_t(i)], numbered(u"Basic Wall:Interior ", i)) << i;
    EXPECT_EQ(cells[5000], u"REI 60");
    CellText copy = cells[999]; // a placed text copied out is a text of its own
    pool.clear();
    EXPECT_EQ(copy, u"Basic Wall:Interior 999");
    pool.set(copy, u"");
    EXPECT_TRUE(copy.empty());
    // A pool cleared (the next run) reads the text at an address again.
    rating = u"EI 30";
    CellText changed;
    pool.set(changed, rating.c_str());
    EXPECT_EQ(changed, u"EI 30");
    EXPECT_EQ(cells[5999], u"REI 60");
}

// Joined texts are found again by their parts' addresses while the pool lasts, and joined from what is
// there once it is cleared; empty parts, and more parts than are looked up by address.
TEST(TextPoolTest, JoinedTextsFollowTheirPartsWhereverTheyAre) {
    std::u16string brick = u"Brick", plaster = u"Plaster", empty;
    struct Case {
        std::vector<const char16_t*> parts;
        std::u16string joined;
    } cases[] = {
        {{brick.c_str(), plaster.c_str()}, u"Brick; Plaster"},
        {{empty.c_str(), brick.c_str(), empty.c_str(), plaster.c_str()}, u"Brick; Plaster"},
        {{brick.c_str()}, u"Brick"},
        {{empty.c_str(), empty.c_str()}, u""},
        {{}, u""},
        {{brick.c_str(), plaster.c_str(), brick.c_str(), plaster.c_str(), brick.c_str()},
         u"Brick; Plaster; Brick; Plaster; Brick"},
    };
    CountingStorage storage;
    xls::TextPool pool(&storage);
    for (const Case& c : cases) {
        CellText first, again;
        pool.setJoined(first, c.parts, u"; ");
        pool.setJoined(again, c.parts, u"; ");
        EXPECT_EQ(first, c.joined);
        EXPECT_EQ(again, c.joined);
        EXPECT_EQ(first.data(), again.data()) << "shared, not joined twice";
    }
    CellText before;
    std::vector<const char16_t*> parts{brick.c_str(), plaster.c_str()};
    pool.setJoined(before, parts, u"; ");
    plaster[0] = u'F'; // the same address, another text: the next run's
    pool.clear();
    CellText after;
    pool.setJoined(after, parts, u"; ");
    EXPECT_EQ(after, u"Brick; Flaster");
    EXPECT_EQ(before, u"Brick; Plaster");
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
