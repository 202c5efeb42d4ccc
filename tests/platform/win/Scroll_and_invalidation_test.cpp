// A window's scroll bars as a control sets them, and the record of repaint requests with their erase flag.
#include "platform/win/Gdi.h"
#include "platform/win/Win_scroll.h"
#include "tests/platform/win/Win_test_support.h"

#include <gtest/gtest.h>

using namespace wintest;

namespace {

class ScrollAndInvalidation : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { win::resetWindowSystem(); }
};

TEST_F(ScrollAndInvalidation, ScrollBarsKeepRangePageAndAPositionThePageAllows) {
    HWND w = make(u"Plan", nullptr, 0, 0, 300, 200);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 26, 90, 0};
    // The highest position a page allows is the maximum less the page plus one: 100 - 26 + 1 = 75.
    // The 90 asked for is therefore cut to 75, and the call returns the position really set, not
    // the one passed in.
    EXPECT_EQ(SetScrollInfo(w, SB_HORZ, &info, TRUE), 75) << "the last page ends at the maximum";
    EXPECT_TRUE(win::scrollBarShown(w, SB_HORZ));
    EXPECT_FALSE(win::scrollBarShown(w, SB_VERT));
    SCROLLINFO read{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(w, SB_HORZ, &read));
    EXPECT_EQ(read.nMax, 100);
    EXPECT_EQ(read.nPage, 26u);
    EXPECT_EQ(read.nPos, 75);

    SCROLLINFO whole{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 9, 20, 0, 0};
    // The range 0 to 9 holds ten units and the page shows 20, so there is nothing to scroll: the
    // bar stays hidden and the position stays at 0.
    SetScrollInfo(w, SB_VERT, &whole, TRUE);
    EXPECT_FALSE(win::scrollBarShown(w, SB_VERT)) << "everything fits in the page";
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 0);
    ShowScrollBar(w, SB_BOTH, FALSE);
    EXPECT_FALSE(win::scrollBarShown(w, SB_HORZ));
    EXPECT_EQ(SetScrollInfo(nullptr, SB_HORZ, &info, TRUE), 0);
}

TEST_F(ScrollAndInvalidation, RepaintRequestsAreRecordedWithTheirEraseFlag) {
    HWND w = make(u"Plan", nullptr, 0, 0, 300, 200);
    // Emptied after the window is made, so that the exact count below covers just the two requests
    // of this test.
    win::clearInvalidations();
    RECT part{10, 20, 30, 40};
    InvalidateRect(w, &part, FALSE);
    InvalidateRect(w, nullptr, TRUE);
    auto calls = win::invalidations(w);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].rect.left, 10);
    EXPECT_EQ(calls[0].rect.bottom, 40);
    EXPECT_FALSE(calls[0].erase);
    EXPECT_EQ(calls[1].rect.right, 300) << "no rectangle: the whole window";
    EXPECT_TRUE(calls[1].erase);
    // A null window asks for the records of all windows, so the test claims no more than a lower
    // bound here.
    EXPECT_TRUE(win::invalidations(nullptr).size() >= 2u);
    win::clearInvalidations();
    EXPECT_TRUE(win::invalidations(w).empty());

    // A context of the window outside WM_PAINT draws on what the window shows.
    ShowWindow(w, SW_SHOW);
    // Pumped first, so that a paint still due from showing the window cannot come later and cover
    // the pixel.
    win::processMessages();
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    SetPixel(dc, 5, 5, 0x0000FF);
    EXPECT_EQ(GetPixel(dc, 5, 5), 0x0000FFu);
    ReleaseDC(w, dc);
}

} // namespace
