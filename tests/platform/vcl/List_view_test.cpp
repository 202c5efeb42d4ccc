// The report-style list view: selection events as items are chosen and deleted, the hit test of the
// state image, keyboard moves and a stable custom sort.
#include "platform/vcl/Forms.h"
#include "platform/vcl/ListView.h"
#include "platform/win/Win_input.h"

#include <gtest/gtest.h>

namespace {

struct List_view : ::testing::Test {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    TListView* list = nullptr;
    TImageList* states = nullptr;
    std::vector<std::pair<int, bool>> events; // item index (or -1 when gone) and selected

    void SetUp() override {
        form->SetBounds(0, 0, 300, 200);
        list = new TListView(form.get());
        list->SetParent(form.get());
        list->SetBounds(0, 0, 300, 200);
        list->Columns().push_back(TListColumn{u"", 25, 25, 25, false});
        // The first column stays 25 wide; this one starts at 50 and is stretched over the
        // remaining width, as the sort test checks.
        list->Columns().push_back(TListColumn{u"Name", 50, 0, 0, true});
        states = new TImageList(form.get());
        states->SetSize(16, 16);
        list->SetStateImages(states);
        for (int i = 0; i < 4; ++i) {
            TListItem* item = list->Items()->Add();
            item->SubItems().push_back(u"item");
            // State and Data both alternate 0, 1, 0, 1, which gives the sort two pairs of equal
            // items.
            item->SetStateIndex(i % 2);
            item->Data = reinterpret_cast<void*>(uintptr_t(i % 2));
        }
        // Set after the items are added, so the record holds only what a test itself causes.
        list->OnSelectItem = [this](TObject*, TListItem* item, bool selected) {
            events.emplace_back(item->Index(), selected);
        };
    }
    TListItem* item(int i) const { return (*list->Items())[i]; }
};

TEST_F(List_view, SelectionEventsFollowTheMouseTheKeysAndDeletion) {
    TRect second = list->ItemRect(item(1));
    EXPECT_EQ(second.Height(), list->ItemHeight());
    // x = 100 lies in the second column, clear of the state image.
    TPoint p = list->ClientToScreen(TPoint(100, second.top + 2));
    form->Show();
    win::click(POINT{p.x, p.y});
    EXPECT_EQ(list->Selected(), item(1));
    win::pressKey(VK_DOWN);
    win::pressKey(VK_END);
    win::pressKey(VK_DOWN); // already last
    // Each move reports the item left before the item reached, and the last Down, with nowhere to
    // go, reports nothing.
    EXPECT_EQ(events,
              (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {2, true}, {2, false}, {3, true}}));
    events.clear();
    item(3)->Delete();
    EXPECT_EQ(list->Selected(), nullptr);
    // The event still carries index 3, so it comes before the item leaves the list, and no
    // neighbour is selected in its place.
    EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{3, false}}));
    EXPECT_EQ(list->Items()->Count(), 3);
}

TEST_F(List_view, TheStateImageIsHitOnlyWhereItIsDrawn) {
    TRect r = list->ItemRect(item(2));
    int y = r.top + 3;
    EXPECT_TRUE(list->GetHitTestInfoAt(r.left + 2, y) & HitTestBit(htOnStateIcon));
    // The image starts 2 pixels in and is 16 wide, so it covers offsets 2 to 17 and 18 is the
    // first one outside.
    EXPECT_TRUE(list->GetHitTestInfoAt(r.left + 17, y) & HitTestBit(htOnStateIcon));
    EXPECT_FALSE(list->GetHitTestInfoAt(r.left + 18, y) & HitTestBit(htOnStateIcon));
    // Offset 60 is beyond the 25 pixels of the first column, yet still counts as the item.
    EXPECT_TRUE(list->GetHitTestInfoAt(r.left + 60, y) & HitTestBit(htOnItem));
    EXPECT_EQ(list->GetItemAt(60, y), item(2));
    EXPECT_EQ(list->GetItemAt(60, list->ItemRect(item(3)).bottom + 5), nullptr);
    EXPECT_EQ(list->GetHitTestInfoAt(60, 190), HitTestBit(htNowhere));
    // With index -1 the item has no state image, so the point that hit it above no longer does.
    item(2)->SetStateIndex(-1);
    EXPECT_FALSE(list->GetHitTestInfoAt(r.left + 2, y) & HitTestBit(htOnStateIcon));
}

TEST_F(List_view, CustomSortKeepsEqualItemsInTheirOrderAndAutoSizeTakesTheRest) {
    // The pointers are kept because the indexes change with the sort.
    std::vector<TListItem*> before = {item(0), item(1), item(2), item(3)};
    // Larger Data comes first. Items 1 and 3 hold 1, items 0 and 2 hold 0, so a stable sort gives
    // 1, 3, 0, 2. Both values become int before the subtraction, which lets the result be
    // negative.
    list->CustomSort([](const TListItem* a, const TListItem* b) {
        return int(reinterpret_cast<uintptr_t>(b->Data)) - int(reinterpret_cast<uintptr_t>(a->Data));
    });
    EXPECT_EQ(item(0), before[1]);
    EXPECT_EQ(item(1), before[3]);
    EXPECT_EQ(item(2), before[0]);
    EXPECT_EQ(item(3), before[2]);
    // 300 less 2 for the borders and 25 for the first column leaves 273.
    EXPECT_EQ(list->ColumnWidths(), (std::vector<int>{25, 300 - 2 - 25}));
}

} // namespace
