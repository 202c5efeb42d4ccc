// The clipboard, the message beep, accessibility events and system strings.
#include "platform/win/Win_accessibility.h"
#include "platform/win/Win_services.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each test starts from a reset window system with one visible top-level window, whose caption
// "Scrolled" is the name the accessibility test reads. The reset comes before the window is made,
// and it also clears the counts of beeps and events.
struct Services : ::testing::Test {
    HWND window = nullptr;
    void SetUp() override {
        win::resetWindowSystem();
        window = CreateWindowExW(0, u"STATIC", u"Scrolled", WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    void TearDown() override { DestroyWindow(window); }
};

// Runs of digits compare as numbers: 2 comes before 10, and 007 equals 7. A text comes after its
// own beginning ("a7b" after "a7"), and a letter after a digit. The result is exactly -1, 0 or 1,
// not just a sign.
TEST(ShellOrder, NumbersByValueLettersWithoutCase) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int order;
    } cases[] = {
        {u"Item2", u"Item10", -1}, {u"item10", u"Item2", 1}, {u"ITEM", u"item", 0},
        {u"a007", u"a7", 0},       {u"a7b", u"a7", 1},       {u"x", u"1", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrCmpLogicalW(c.a, c.b), c.order) << std::u16string(c.a).size();
}

TEST_F(Services, ClipboardHoldsOneTextBetweenOpenAndClose) {
    const char16_t text[] = u"Wall 1";
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(text));
    // The size takes in the closing zero, seven units for six characters, because a reader of
    // CF_UNICODETEXT finds the end of the text by it.
    std::memcpy(GlobalLock(memory), text, sizeof(text));
    GlobalUnlock(memory);
    // A refused call leaves the memory with the caller, which is why the same handle can be
    // offered again below. Once the clipboard accepts it, the clipboard owns it, and the test must
    // not free it.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, memory), nullptr); // not open
    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_FALSE(OpenClipboard(window)); // held until closed
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, memory), memory);
    HANDLE back = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(back))), u"Wall 1");
    EXPECT_TRUE(CloseClipboard());
    // This helper reads the text while the clipboard is closed, as does the query for the format;
    // GetClipboardData needs it open.
    EXPECT_EQ(win::clipboardText(), u"Wall 1");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr); // closed
}

TEST_F(Services, BeepsEventsAndStringsAreRecorded) {
    MessageBeep(MB_OK);
    EXPECT_EQ(win::beepCount(), 1);
    NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, 1002);
    ASSERT_EQ(win::winEvents().size(), 1u);
    EXPECT_EQ(win::winEvents()[0].child, 1002);
    BSTR s = SysAllocString(u"Door");
    EXPECT_EQ(SysStringLen(s), 4u);
    // The variant takes over the string, so VariantClear frees it and sets the type to VT_EMPTY.
    // Freeing the string separately as well would free it twice.
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = s;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    win::resetWindowSystem();
    EXPECT_EQ(win::beepCount(), 0);
    EXPECT_TRUE(win::winEvents().empty());
}

// A label's caption read as a name: the accelerator mark goes, a doubled one stays a single '&', a mark
// with nothing after it stays; a field's name also loses the closing colons and spaces.
TEST(CaptionText, HotkeyMarkAndClosingColon) {
    struct Case {
        std::u16string_view caption, withoutHotkey, labelName;
    };
    // In "Fish && &Chips" the pair becomes one '&' and the later single mark goes. In "Ratio 1:2:"
    // just the last colon goes, since the other is not at the end. "&:" becomes ":" without its
    // mark, and then an empty name.
    for (const Case& c :
         {Case{u"&Save", u"Save", u"Save"}, Case{u"Fish && &Chips", u"Fish & Chips", u"Fish & Chips"},
          Case{u"Ends&", u"Ends&", u"Ends&"},
          Case{u"&Colour (RRGGBB): ", u"Colour (RRGGBB): ", u"Colour (RRGGBB)"},
          Case{u"Ratio 1:2:", u"Ratio 1:2:", u"Ratio 1:2"}, Case{u"&:", u":", u""}}) {
        EXPECT_EQ(win::withoutHotkey(c.caption), c.withoutHotkey) << win::toUtf8(c.caption);
        EXPECT_EQ(win::labelName(c.caption), c.labelName) << win::toUtf8(c.caption);
    }
}

TEST_F(Services, StandardObjectReadsAPlainWindow) {
    std::vector<std::u16string> lines = win::readAccessible(window);
    // One line, for the window itself, as it has no children.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], u"\"Scrolled\" client, focusable");
}

TEST(StandardField, TheSystemsEditIsNamedByTheStaticLabelBeforeIt) {
    HWND dialog = CreateWindowExW(0, u"#32770", u"Color", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    CreateWindowExW(0, u"Static", u"&Colour (RRGGBB):", WS_CHILD | WS_VISIBLE, 10, 10, 100, 16, dialog,
                    nullptr, nullptr, nullptr);
    HWND edit = CreateWindowExW(0, u"Edit", u"FF8000", WS_CHILD | WS_VISIBLE, 120, 10, 60, 22, dialog,
                                nullptr, nullptr, nullptr);
    HWND alone = CreateWindowExW(0, u"Edit", u"255", WS_CHILD | WS_VISIBLE, 120, 40, 60, 22, dialog, nullptr,
                                 nullptr, nullptr);
    // The label is found by the order of the siblings: the static text was made just before this
    // edit. Its caption loses the mark and the closing colon, as in the caption cases above. The
    // second edit follows another edit, so its name is empty.
    std::vector<std::u16string> lines = win::readAccessible(edit);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(win::toUtf8(lines[0]), "\"Colour (RRGGBB)\" text, focusable, value \"FF8000\"");
    EXPECT_EQ(win::toUtf8(win::readAccessible(alone)[0]), "\"\" text, focusable, value \"255\"")
        << "an edit after an edit has no label";
    DestroyWindow(dialog);
}

// The children's enumeration hands out the ids 1 to 3 in order, however it is asked, and a clone goes on
// from where it was made.
TEST_F(Services, StandardObjectEnumeratesItsChildrenByNumber) {
    for (int k = 0; k < 3; ++k)
        CreateWindowExW(0, u"STATIC", u"child", WS_VISIBLE | WS_CHILD, 0, 0, 10, 10, window, nullptr, nullptr,
                        nullptr);
    IEnumVARIANT* children = nullptr;
    ASSERT_EQ(CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IEnumVARIANT,
                                        reinterpret_cast<void**>(&children)),
              S_OK);
    // Asks for a number of items and returns the ids really fetched. Next answers S_FALSE when it
    // hands out fewer than asked, so the expected result goes with the count: five asked with one
    // left gives S_FALSE and one id.
    auto next = [](IEnumVARIANT* e, ULONG count, HRESULT expected) {
        std::vector<VARIANT> items(count);
        ULONG fetched = 0;
        EXPECT_EQ(e->Next(count, items.data(), &fetched), expected);
        std::vector<LONG> ids;
        for (ULONG k = 0; k < fetched; ++k)
            ids.push_back(items[k].lVal);
        return ids;
    };
    EXPECT_EQ(next(children, 2, S_OK), (std::vector<LONG>{1, 2}));
    IEnumVARIANT* copy = nullptr;
    // The clone starts after id 2, and from there the two positions are independent: reading 3
    // from the copy leaves 3 still to come from the original. The copy is a reference of its own
    // and needs its own Release.
    ASSERT_EQ(children->Clone(&copy), S_OK);
    EXPECT_EQ(next(copy, 5, S_FALSE), (std::vector<LONG>{3}));
    EXPECT_EQ(next(children, 1, S_OK), (std::vector<LONG>{3}));
    // Id 3 was the last, so there is nothing to skip. After Reset, skipping one leaves 2 and 3,
    // fewer than the three asked for next.
    EXPECT_EQ(children->Skip(1), S_FALSE);
    EXPECT_EQ(children->Reset(), S_OK);
    EXPECT_EQ(children->Skip(1), S_OK);
    EXPECT_EQ(next(children, 3, S_FALSE), (std::vector<LONG>{2, 3}));
    copy->Release();
    children->Release();
}

} // namespace
