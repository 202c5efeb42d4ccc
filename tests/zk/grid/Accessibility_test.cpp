// A screen reader reading a grid: the grid's object through WM_GETOBJECT, its cells as simple children
// (id row x 1000 + column + 1) with names, roles and states, the enumeration, and the notifications.
#include "Grid_fixture.h"

#include "zk/grid/Accessibility.h"
#include "zk/util/Zk_localization.h"

#include <string_view>

namespace {

struct Reader : Grid_fixture<> {
    IAccessible* object = nullptr;
    void SetUp() override {
        Grid_fixture::SetUp();
        show();
        ASSERT_EQ(AccessibleObjectFromWindow(grid->Handle(), DWORD(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void**>(&object)),
                  S_OK);
    }
    void TearDown() override {
        if (object)
            object->Release();
    }
    std::u16string name(VARIANT child, HRESULT* result = nullptr) {
        BSTR text = nullptr;
        HRESULT hr = object->get_accName(child, &text);
        if (result)
            *result = hr;
        std::u16string copy = text ? std::u16string(text) : u"<none>";
        SysFreeString(text);
        return copy;
    }
    std::u16string name(int id) { return name(win::variantI4(id)); }
    int32_t role(int id) {
        VARIANT v;
        EXPECT_EQ(object->get_accRole(win::variantI4(id), &v), S_OK);
        return v.lVal;
    }
    int32_t state(int id) {
        VARIANT v;
        EXPECT_EQ(object->get_accState(win::variantI4(id), &v), S_OK);
        return v.lVal;
    }
};

TEST_F(Reader, ReadsTheGridCellByCell) {
    LONG count = 0;
    EXPECT_EQ(object->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 4 + 5 * 1000);
    EXPECT_EQ(name(0), u"");
    EXPECT_EQ(role(0), ROLE_SYSTEM_TABLE);
    // The first cell named after the current column moved is announced with its column.
    EXPECT_EQ(name(1002), u"Kolumna:Name:Wall");
    EXPECT_EQ(name(2002), u"Slab");
    EXPECT_EQ(name(2004), u"4");
    EXPECT_EQ(role(2002), ROLE_SYSTEM_CELL);
    // A header cell reads its caption once; the column is announced with the next cell instead, in the
    // session's language.
    win::pressKey(VK_RIGHT);
    EXPECT_EQ(name(3), u"Unit");
    set_library_translator([](const char* key) -> std::u16string {
        return std::string_view(key) == "grid.column" ? u"Column" : u"";
    });
    // Cells read before the focused one, in the new column or another, are not where the user went.
    EXPECT_EQ(name(2003), u"m3");
    EXPECT_EQ(name(1002), u"Wall");
    EXPECT_EQ(name(1003), u"Column:Unit:m2");
    EXPECT_EQ(name(1003), u"m2");
    set_library_translator(nullptr);

    // Only the current cell is focused, and only while the grid has the focus.
    EXPECT_EQ(state(1003), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSED);
    EXPECT_EQ(state(1002), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE);
    VARIANT selection;
    EXPECT_EQ(object->get_accSelection(&selection), S_OK);
    EXPECT_EQ(selection.lVal, 1003);
    auto* other = add<TEdit>(10, 250, 100, 20);
    other->SetFocus();
    EXPECT_EQ(state(1003), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE);

    // The whole grid in enumeration order, never asking the owner for a cell outside the grid.
    data.outside = 0;
    std::vector<std::u16string> lines = win::readAccessible(grid->Handle());
    ASSERT_EQ(lines.size(), 1u + 5 * 4);
    EXPECT_EQ(lines[1], u"1: \"#\" cell, focusable selectable");
    // Listed after a move, the grid puts the column on its focused cell, not on its first filled one.
    grid->SetFocus();
    win::pressKey(VK_LEFT);
    lines = win::readAccessible(grid->Handle());
    EXPECT_EQ(lines[5], u"1001: \"1\" cell, focusable selectable");
    EXPECT_EQ(lines[6], u"1002: \"Kolumna:Name:Wall\" cell, focused focusable selectable");
    EXPECT_EQ(lines[20], u"4004: \"9\" cell, focusable selectable");
    EXPECT_EQ(data.outside, 0);
}

TEST_F(Reader, InvalidChildrenAreRefused) {
    HRESULT hr = S_OK;
    for (int id : {1005, 5001, 999999, -1}) {
        name(win::variantI4(id), &hr);
        EXPECT_EQ(hr, E_INVALIDARG) << id;
        VARIANT v;
        EXPECT_EQ(object->get_accRole(win::variantI4(id), &v), E_INVALIDARG) << id;
        EXPECT_EQ(v.vt, VT_EMPTY);
        EXPECT_EQ(object->get_accState(win::variantI4(id), &v), E_INVALIDARG) << id;
    }
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = nullptr;
    name(text, &hr);
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(data.outside, 0);
    BSTR value = nullptr;
    EXPECT_EQ(object->get_accValue(win::variantI4(1002), &value), E_NOTIMPL);
    EXPECT_EQ(object->accDoDefaultAction(win::variantI4(1002)), DISP_E_MEMBERNOTFOUND);
    IDispatch* child = nullptr;
    EXPECT_EQ(object->get_accChild(win::variantI4(1002), &child), S_FALSE);
    EXPECT_EQ(child, nullptr);
    void* none = nullptr;
    EXPECT_EQ(object->QueryInterface(IID{1, 2, 3, {}}, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(Reader, RowSelectReadsWholeRows) {
    grid->SetOptions(grid->Options() | goRowSelect);
    EXPECT_EQ(role(2001), ROLE_SYSTEM_ROW);
    EXPECT_EQ(name(2001), u"\n- 2\n- Slab\n- m3\n- 4");
}

TEST_F(Reader, NotificationsUseTheCellIds) {
    win::clearWinEvents();
    grid->SelectRow(3);
    ASSERT_EQ(win::winEvents().size(), 2u);
    EXPECT_EQ(win::winEvents()[0].event, EVENT_OBJECT_SELECTION);
    EXPECT_EQ(win::winEvents()[0].child, 3001 + 1);
    EXPECT_EQ(win::winEvents()[1].event, EVENT_OBJECT_FOCUS);
    EXPECT_EQ(win::winEvents()[0].object, OBJID_CLIENT);
}

// An accessible object with two children, to see the enumeration alone.
class Two_children : public ZK::Accessible {
protected:
    Accessible* clone() override { return new Two_children(); }
    LONG childCount() override { return 2; }
    BSTR childName(LONG) override { return SysAllocString(u"x"); }
    LONG childRole(LONG) override { return ROLE_SYSTEM_CELL; }
    LONG childState(LONG) override { return 0; }
    LONG selectedChild() override { return 1; }
};

TEST(Accessible, EnumerationGivesEachChildOnce) {
    auto* object = new Two_children();
    IEnumVARIANT* children = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&children)), S_OK);
    VARIANT items[3];
    ULONG fetched = 0;
    EXPECT_EQ(children->Next(3, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(items[0].lVal, 1);
    EXPECT_EQ(items[1].lVal, 2);
    EXPECT_EQ(children->Next(1, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(children->Next(1, nullptr, &fetched), E_INVALIDARG);
    children->Reset();
    EXPECT_EQ(children->Skip(1), S_OK);
    IEnumVARIANT* copy = nullptr;
    ASSERT_EQ(children->Clone(&copy), S_OK);
    EXPECT_EQ(copy->Next(1, items, &fetched), S_OK);
    EXPECT_EQ(items[0].lVal, 2); // the clone starts where the original was
    EXPECT_EQ(children->Skip(5), S_FALSE);
    copy->Release();
    children->Release();
    EXPECT_EQ(object->Release(), 0u);
}

} // namespace
