// The in-house edits used as a person uses them: typing, Enter to the next tab stop, Esc restoring the
// text of the entry, overwrite typing, an exit refused by the owner or by the number edit's range check.
#include "tests/support/Controls_fixture.h"

#include "zk/controls/Zk_edit.h"
#include "zk/util/Messagedialog.h"
#include "zk/util/Zk_localization.h"

namespace {

// Drives two line edits with a number edit between them through typing, Tab, Enter and Esc, and
// checks text, focus, colours and messages. SetUp shows the form and puts the focus into the first
// edit, so a test can type at once. The range and parsing tests work on number edits, and the
// message format is also checked directly through the library's format functions. The button count
// and the rounding of number texts are tested without a form.
struct Edits : Form_fixture {
    ZK_line_edit* first = nullptr;
    ZK_number_edit* number = nullptr;
    ZK_line_edit* last = nullptr;
    void SetUp() override {
        Form_fixture::SetUp();
        first = add<ZK_line_edit>(10, 10, 120, 22);
        number = add<ZK_number_edit>(10, 40, 120, 22);
        last = add<ZK_line_edit>(10, 70, 120, 22);
        form->Show();
        first->SetFocus();
    }
    // The translator is set through a free function and not on the form, so it is removed here to
    // keep it from answering in later tests.
    void TearDown() override { set_library_translator(nullptr); }
};

TEST_F(Edits, EnterMovesToTheNextTabStopWithoutTypingAndColoursFollowTheFocus) {
    first->set_color(ZK_COLOR_ACTV_BKGR, clYellow);
    first->SetFocus(); // colours apply on entry
    win::typeText(u"abc");
    EXPECT_EQ(first->Color(), clYellow);
    win::pressKey(VK_RETURN);
    EXPECT_EQ(Screen->ActiveControl(), number);
    EXPECT_EQ(first->Text(), u"abc");
    EXPECT_EQ(number->Text(), u"0") << "the Enter character reaches no edit";
    EXPECT_EQ(first->Color(), clWindow) << "normal background after the exit";
    // The first Enter goes from number to last, the second from last round to first.
    win::pressKey(VK_RETURN);
    win::pressKey(VK_RETURN);
    EXPECT_EQ(Screen->ActiveControl(), first) << "the search wraps to the first tab stop";
}

TEST_F(Edits, EscRestoresTheTextOfTheEntryAndMarksTheEditAborted) {
    win::typeText(u"kept");
    // Leaving and coming back makes "kept" the text of the entry. Without this, Esc would return
    // to what the edit held when SetUp focused it.
    win::pressKey(VK_TAB);
    first->SetFocus();
    win::typeText(u"changed");
    win::pressKey(VK_ESCAPE);
    EXPECT_EQ(first->Text(), u"kept");
    EXPECT_TRUE(first->Aborted());
    win::pressKey(VK_TAB);
    first->SetFocus();
    EXPECT_FALSE(first->Aborted()) << "the next entry clears it";
}

TEST_F(Edits, OverwriteModeReplacesTheCharacterRightOfTheCaretAndAppendsAtTheEnd) {
    first->SetText(u"abc");
    first->set_insert_mode(false);
    first->SetSelStart(1);
    // With the caret after the a, x takes the place of b and the caret moves from 1 to 2.
    win::typeText(u"x");
    EXPECT_EQ(first->Text(), u"axc");
    EXPECT_EQ(first->SelStart(), 2);
    // At position 3 of "axc" no character is left to replace, so d is added.
    first->SetSelStart(3);
    win::typeText(u"d");
    EXPECT_EQ(first->Text(), u"axcd");
    // Selects "ax". The z replaces just those two characters and leaves the c after them, although
    // overwrite mode is on.
    first->SetSelStart(0);
    first->SetSelLength(2);
    win::typeText(u"z");
    EXPECT_EQ(first->Text(), u"zcd") << "a selection is replaced by the one character";
}

TEST_F(Edits, CharRangeFiltersTypingAndF4ClicksOnlyAVisibleButton) {
    first->CharRange = u"ab";
    win::typeText(u"axbyc");
    EXPECT_EQ(first->Text(), u"ab");
    int clicks = 0;
    first->Button()->OnClick = [&](TObject*) {
        ++clicks;
    };
    // Function key codes are consecutive, so VK_F1 + 3 is F4. The button is still hidden here, and
    // the key must not click it.
    win::pressKey(VK_F1 + 3);
    EXPECT_EQ(clicks, 0);
    first->set_show_button(true);
    win::pressKey(VK_F1 + 3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Edits, ARefusedExitKeepsTheFocusAndTheText) {
    bool allow = false;
    // The handler answers through its second argument. It holds allow by reference, so changing
    // the variable later lets the same handler permit the exit.
    first->OnExit = [&](TObject*, bool& a) {
        a = allow;
    };
    win::typeText(u"text");
    win::pressKey(VK_TAB);
    EXPECT_EQ(Screen->ActiveControl(), first);
    EXPECT_EQ(first->Text(), u"text");
    allow = true;
    win::pressKey(VK_TAB);
    EXPECT_EQ(Screen->ActiveControl(), number);
}

TEST_F(Edits, NumberOutOfRangeIsReportedAndKeepsTheFocusWithTheTextOfTheEntry) {
    // The default range is for integers; this one lets the decimal point of the typed numbers
    // through.
    number->set_char_range(u"0123456789-,.");
    number->Min = 0;
    number->Max = 10;
    number->set_text(u"4");
    number->SetFocus();
    win::typeText(u"10.1");
    Script user;
    UnicodeString shown, caption;
    // The dialog's texts are copied inside the step, before Enter closes it, and compared after
    // Tab has returned.
    user.then([&] {
        auto* dialog = dynamic_cast<Tdlg_message*>(Screen->ActiveForm());
        ASSERT_NE(dialog, nullptr);
        caption = dialog->Caption();
        for (TLabel* l : dialog->labels())
            shown += l->Caption() + u"\n";
        win::pressKey(VK_RETURN);
    });
    win::pressKey(VK_TAB);
    EXPECT_EQ(caption, library_text(LT_WARNING_ERROR));
    // The message names the limit 10 with six decimals.
    EXPECT_NE(shown.find(u"10.000000"), UnicodeString::npos) << shown.toUtf8();
    EXPECT_EQ(Screen->ActiveControl(), number);
    EXPECT_EQ(number->Text(), u"4");
    EXPECT_EQ(number->Value, 4);

    number->SelectAll();
    // This is above Max by 5e-13, which the check tolerates: the exit succeeds and the edit holds
    // exactly 10. The 10.1 before was 0.1 above and was refused.
    win::typeText(u"10.0000000000005");
    win::pressKey(VK_TAB);
    EXPECT_EQ(Screen->ActiveControl(), last) << "within the tolerance the value is set to the limit";
    EXPECT_EQ(number->Text(), u"10");
    EXPECT_TRUE(number->ModifiedValue);
}

TEST_F(Edits, NumberParsingFollowsTheRangeAndTheLocaleSeparator) {
    // With the integer range "12,7" gives 12, not 127: the fraction is dropped. A blank between
    // digits is skipped, so "1 234,5" gives 1234.5, and an empty text counts as 0.
    struct Case {
        char16_t separator;
        const char16_t* range; // null: the default integer range
        const char16_t* text;
        double value;
        const char16_t* shown;
    } cases[] = {
        {u'.', nullptr, u"12,7", 12, u"12"},
        {u',', u"0123456789-,.", u"1 234,5", 1234.5, u"1234,5"},
        {u',', nullptr, u"1 234,5", 1234, u"1234"},
        {u'.', u"0123456789-,.", u"", 0, u"0"},
        {u'.', u"0123456789-,.", u"-2.50", -2.5, u"-2,5"},
    };
    for (const Case& c : cases) {
        // The separator is a global setting, so it is chosen before the edit is created and put
        // back to a period after the loop.
        FormatSettings.DecimalSeparator = c.separator;
        auto* edit = add<ZK_number_edit>(200, 10, 80, 22);
        if (c.range)
            edit->set_char_range(c.range);
        edit->SetText(c.text);
        EXPECT_DOUBLE_EQ(edit->get_value(), c.value) << UnicodeString(c.text).toUtf8();
        // Writing the value back replaces the typed text by its normal form, so "-2.50" becomes
        // "-2.5".
        edit->set_value(edit->get_value());
        UnicodeString expected = c.shown;
        // The table writes shown with a comma; for a period locale it is converted, so "-2,5" is
        // compared as "-2.5".
        if (c.separator == u'.')
            std::replace(expected.begin(), expected.end(), u',', u'.');
        EXPECT_EQ(edit->Text(), expected);
        delete edit;
    }
    FormatSettings.DecimalSeparator = u'.';
}

// A translation is used as a format only when its conversions are those of the default.
TEST_F(Edits, RangeMessageUsesATranslatedFormatOnlyWhenItsConversionsMatch) {
    // Static, so that the lambda can read it without a capture. It must be assigned before a text
    // is asked for, because a std::u16string can't be built from null.
    static const char16_t* answer = nullptr;
    set_library_translator([](const char*) { return std::u16string(answer); });
    answer = u"Too high %s%n %d";
    // The one argument is a floating-point number. %s would take it for a pointer and %n would
    // write through one, so this translation must not reach the formatting.
    UnicodeString unsafe = format_with_number(library_format(LT_EDITOR_TOO_HIGH), 10);
    EXPECT_NE(unsafe.find(u"10.000000"), UnicodeString::npos);
    EXPECT_EQ(unsafe.find(u"Too high"), UnicodeString::npos) << "the default is used instead";
    answer = u"Too high: %lf";
    EXPECT_EQ(format_with_number(library_format(LT_EDITOR_TOO_HIGH), 10), u"Too high: 10.000000");
}

TEST(Edit_button, ButtonsAreCountedWhileTheyLive) {
    // Compared with the count at the start, because other edits may be alive. Each of the two
    // edits brings a button, even while it is hidden, and takes it along when it is destroyed.
    int before = ZK_edit_button::ref_count();
    {
        ZK_line_edit a(nullptr), b(nullptr);
        EXPECT_EQ(ZK_edit_button::ref_count(), before + 2);
        EXPECT_FALSE(a.get_show_button());
        EXPECT_EQ(a.Button()->Width(), 18);
    }
    EXPECT_EQ(ZK_edit_button::ref_count(), before);
}

} // namespace

namespace {

// The number texts round as the VCL's FormatFloat does: a half away from zero, on the decimal value
// that the double reads back as.
TEST(Format_float, RoundsHalvesAwayFromZero) {
    struct Case {
        const char16_t* format;
        double value;
        const char16_t* text;
    };
    // 1.005 is stored as a double slightly below it, so rounding the binary value would give 1.00;
    // its decimal text gives 1.01. In the same way 9.995 rounds up to 10.00, and the optional last
    // digit is dropped to leave "10.0". A negative value that rounds to zero loses its sign, and
    // 1e20 shows that the digits can't go through a 64-bit integer.
    for (Case c : {Case{u"0", 2.5, u"3"}, Case{u"0", -2.5, u"-3"}, Case{u"0", 0.5, u"1"},
                   Case{u"0", 3.5, u"4"}, Case{u"0", 2.4999, u"2"}, Case{u"0.00", 1.005, u"1.01"},
                   Case{u"0.00", 0.125, u"0.13"}, Case{u"0.0#", 9.995, u"10.0"}, Case{u"0.##", -0.004, u"0"},
                   Case{u"0.########", 1.25, u"1.25"}, Case{u"0", 999.5, u"1000"},
                   Case{u"0.000", 12, u"12.000"}, Case{u"0.##", 1e20, u"100000000000000000000"}})
        EXPECT_EQ(format_float(c.format, c.value), c.text)
            << UnicodeString(c.format).toUtf8() << " " << c.value;
}

} // namespace
