// The published properties of the in-house controls: their defaults are not stored, and writing one
// through the property table reaches the control.
#include "tests/support/Controls_fixture.h"

#include "zk/controls/Zk_button.h"
#include "zk/controls/Zk_check_group.h"
#include "zk/controls/Zk_combo.h"
#include "zk/controls/Zk_combo_edit.h"
#include "zk/controls/Zk_date_picker.h"
#include "zk/controls/Zk_edit.h"
#include "zk/controls/Zk_label_group.h"
#include "zk/controls/Zk_multi_edit.h"
#include "zk/controls/Zk_splitter.h"
#include "zk/controls/Zk_sum_panel.h"
#include "zk/util/Zk_browse.h"

namespace {

// Every ordinal property that the class itself publishes is at its stream default on a new control.
void expect_own_defaults(TObject& control, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        PPropInfo p = GetPropInfo(control, name);
        // A name that is not published gives null, which must not reach the check below. The
        // assertion leaves this helper only, so the other controls are still checked.
        ASSERT_NE(p, nullptr) << control.ClassName() << "." << name;
        EXPECT_TRUE(IsDefaultPropValue(control, p)) << control.ClassName() << "." << name;
    }
}

TEST(Published, NewControlsStoreNothingOfTheirOwn) {
    // Despite its name the list also has three properties that are not colours. It is used for the
    // number edit, the multi-line edit and the combo edit, which publish all nine.
    std::vector<std::string> colors6 = {"ColorNormFrgr", "ColorNormBkgr",   "ColorActvFrgr",
                                        "ColorActvBkgr", "ColorNormBorder", "ColorActvBorder",
                                        "InsertMode",    "DefaultPopup",    "ShowButton"};
    // The shorter list is shared by the combo and the date picker.
    std::vector<std::string> colors4 = {"ColorNormFrgr", "ColorNormBkgr", "ColorActvFrgr",
                                        "ColorActvBkgr", "InsertMode",    "ComboHeight"};
    // The controls are created without an owner or a form and nothing is set on them, so each
    // value read is the one its constructor gave.
    ZK_number_edit number(nullptr);
    expect_own_defaults(number, colors6);
    // Properties outside the shared list are checked by a second call.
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
    ZK_check_group checks(nullptr);
    expect_own_defaults(checks, {"ColorBorderLo", "ColorBorderHi", "ShowBorder", "AutoSize", "ColumnCount"});
    ZK_label_group labels(nullptr);
    expect_own_defaults(labels, {"ShowBorder", "MaxTitleWidth"});
    ZK_Button button(nullptr);
    expect_own_defaults(
        button, {"Checked", "Type", "ImageAlign", "ImageIndex", "ImageCheckIndex", "IconIndex", "Enabled"});
    ZK_combo_edit comboEdit(nullptr);
    expect_own_defaults(comboEdit, colors6);
    expect_own_defaults(
        comboEdit, {"DropDownCount", "MinDropWidth", "AutoDropDown", "AutoComplete", "ExitAfterCloseUp"});
    // The list inside the combo edit is an object with published properties of its own, so it is
    // checked separately.
    expect_own_defaults(*comboEdit.List, {"ColorNormFrgr", "ColorNormBkgr", "ColorActvFrgr", "ColorActvBkgr",
                                          "Count", "Virtual"});
    ZK_browse lines(nullptr);
    // Names are looked up letter by letter, so each string has to follow the published spelling
    // exactly, including the last one.
    expect_own_defaults(lines, {"ColorNormFrgr", "ColorActvBkgr", "DrawFrames", "FullGrahics"});
}

TEST(Published, WritingAPropertyReachesTheControl) {
    ZK_number_edit number(nullptr);
    // Writing through the table runs the property's setter, not just a change of the stored value:
    // the text follows at once, and the new control shows its zero as "0.00".
    SetStrProp(number, GetPropInfo(number, "Format"), u"0.00");
    EXPECT_EQ(number.Format(), u"0.00");
    EXPECT_EQ(number.Text(), u"0.00");
    EXPECT_FALSE(IsDefaultPropValue(number, GetPropInfo(number, "Format"))) << "a changed format is stored";
    // A Boolean property is written as an ordinal, 1 for true.
    SetOrdProp(number, GetPropInfo(number, "ShowButton"), 1);
    EXPECT_TRUE(number.get_show_button());
    ZK_splitter splitter(nullptr);
    // The ordinal is looked up by the name of the value in the property's own type, so the test
    // does not depend on the order of the enumeration.
    SetOrdProp(splitter, GetPropInfo(splitter, "BevelType"),
               GetEnumValue(GetPropInfo(splitter, "BevelType")->PropType, "bvtDots"));
    EXPECT_EQ(splitter.BevelType(), bvtDots);
    ZK_multi_edit memo(nullptr);
    // The text is set before the property, so the switch has to affect text already there. The two
    // characters of the line break become one space, and "a\r\nb" reads as "a b".
    memo.SetText(u"a\r\nb");
    SetOrdProp(memo, GetPropInfo(memo, "FlushReturns"), 1);
    EXPECT_EQ(memo.Text(), u"a b");
}

} // namespace
