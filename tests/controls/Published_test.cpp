// The published properties of the in-house controls: their defaults are not stored, and writing one
// through the property table reaches the control.
#include "Controls_fixture.h"

#include "zk/controls/Zk_combo.h"
#include "zk/controls/Zk_date_picker.h"
#include "zk/controls/Zk_edit.h"
#include "zk/controls/Zk_multi_edit.h"
#include "zk/controls/Zk_splitter.h"
#include "zk/controls/Zk_sum_panel.h"

namespace {

// Every ordinal property that the class itself publishes is at its stream default on a new control.
void expect_own_defaults(TObject& control, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // An unknown name gives a null pointer, and the assertion then leaves just this helper:
        // the rest of the list goes unchecked, but the test fails and its next list still runs.
        PPropInfo p = GetPropInfo(control, name);
        ASSERT_NE(p, nullptr) << control.ClassName() << "." << name;
        EXPECT_TRUE(IsDefaultPropValue(control, p)) << control.ClassName() << "." << name;
    }
}

TEST(Published, NewControlsStoreNothingOfTheirOwn) {
    // One list serves the number edit and the memo, which both publish the border colours, the
    // popup and the button.
    std::vector<std::string> colors6 = {"ColorNormFrgr", "ColorNormBkgr",   "ColorActvFrgr",
                                        "ColorActvBkgr", "ColorNormBorder", "ColorActvBorder",
                                        "InsertMode",    "DefaultPopup",    "ShowButton"};
    // The combo and the date picker share this one: four colours without the borders, and
    // ComboHeight.
    std::vector<std::string> colors4 = {"ColorNormFrgr", "ColorNormBkgr", "ColorActvFrgr",
                                        "ColorActvBkgr", "InsertMode",    "ComboHeight"};
    ZK_number_edit number(nullptr);
    expect_own_defaults(number, colors6);
    expect_own_defaults(number, {"Format", "Alignment", "Min", "Max"});
    ZK_multi_edit memo(nullptr);
    expect_own_defaults(memo, colors6);
    expect_own_defaults(memo, {"FlushReturns", "ArrowGoToNextCtrl"});
    ZK_combo combo(nullptr);
    expect_own_defaults(combo, colors4);
    expect_own_defaults(combo, {"AutoSelect"});
    ZK_date_picker picker(nullptr);
    expect_own_defaults(picker, colors4);
    ZK_splitter splitter(nullptr);
    expect_own_defaults(splitter, {"BevelType", "ColorBorderHi", "ColorBorderLo", "DotCount"});
    ZK_sum_panel sum(nullptr);
    expect_own_defaults(sum, {"MinWidth", "HilightBackground"});
}

TEST(Published, WritingAPropertyReachesTheControl) {
    ZK_number_edit number(nullptr);
    SetStrProp(number, GetPropInfo(number, "Format"), u"0.00");
    EXPECT_EQ(number.Format(), u"0.00");
    // The new format is applied to the shown text at once: a number edit that was given no value
    // reads as zero with two decimals.
    EXPECT_EQ(number.Text(), u"0.00");
    EXPECT_FALSE(IsDefaultPropValue(number, GetPropInfo(number, "Format"))) << "a changed format is stored";
    SetOrdProp(number, GetPropInfo(number, "ShowButton"), 1);
    EXPECT_TRUE(number.get_show_button());
    ZK_splitter splitter(nullptr);
    // The ordinal is looked up by name through the property's own type information, so the test
    // holds whatever place bvtDots has in the enumeration.
    SetOrdProp(splitter, GetPropInfo(splitter, "BevelType"),
               GetEnumValue(GetPropInfo(splitter, "BevelType")->PropType, "bvtDots"));
    EXPECT_EQ(splitter.BevelType(), bvtDots);
    ZK_multi_edit memo(nullptr);
    // The text is set before the flag, so the write itself must flush a text already held: the two
    // characters CR and LF become one blank.
    memo.SetText(u"a\r\nb");
    SetOrdProp(memo, GetPropInfo(memo, "FlushReturns"), 1);
    EXPECT_EQ(memo.Text(), u"a b");
}

} // namespace
