// The library's message dialog answered by a user: each button set, extra buttons and their markers,
// caption replacements, the message's lines, the width limits and the don't-show-again box.
#include "tests/support/Controls_fixture.h"

#include "platform/win/Win_accessibility.h"
#include "platform/win/Win_dialogs.h"
#include "zk/util/Messagedialog.h"
#include "zk/util/Zk_captionpanel.h"

#include <algorithm>
#include <deque>

namespace {

// Opens the message dialog modally and answers it with simulated clicks and keys, checking the
// answer, the layout and what a screen reader hears. Most tests go through answer_with, which
// queues the action before it shows the dialog, because the show call returns only once the dialog
// is answered. The queued step finds the dialog as the active form, runs the checks while it
// exists, and ends with the key or click that answers it. Results needed later are copied into
// locals of the test, since the dialog is gone when answer_with returns. Input left out is not an
// error: the box is then closed as if by its user.
Tdlg_message* open_dialog() {
    return dynamic_cast<Tdlg_message*>(Screen->ActiveForm());
}

// Shows the dialog and lets the action answer it; the dialog is looked at before the answer.
int answer_with(std::function<void(Tdlg_message&)> action, const UnicodeString& text, unsigned flags,
                const UnicodeString& extras = {}, const UnicodeString& replacements = {},
                bool* dontShow = nullptr) {
    // The script has to be filled before the dialog opens and stay alive while it is shown, so it
    // is a local of this function and the show call comes last.
    Script user;
    user.then([&] {
        Tdlg_message* dialog = open_dialog();
        // The cast gives null when no form is active or another kind of form is. The assertion
        // leaves only this step, so the action never gets a null dialog, and answer_with still
        // returns the answer.
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
    return show_message_dialog(text, u"Caption", flags, extras, replacements, dontShow);
}

void press(TButton* button) {
    // The click takes screen coordinates, so the point 5 pixels inside the button's top-left
    // corner is converted first.
    TPoint p = button->ClientToScreen(TPoint(5, 5));
    win::click(POINT{p.x, p.y});
}

// Copies the captions in the order of buttons(), so that a test can still compare them after the
// dialog has closed.
std::vector<UnicodeString> captions(const Tdlg_message& d) {
    std::vector<UnicodeString> out;
    for (TButton* b : d.buttons())
        out.push_back(b->Caption());
    return out;
}

TEST(Message_dialog, EachButtonSetAnswersByTheButtonPressedAndByClosing) {
    // The answers hold one entry more than the captions. For Yes, No and Cancel they are 6, 7, 2
    // and then 2 for closing. OK answers 6 just as Yes does, and Cancel answers 7 beside OK but 2
    // beside Yes and No, so an answer has a meaning only together with its set.
    struct Case {
        unsigned set;
        std::vector<UnicodeString> captions;
        std::vector<int> answers; // by button, then the answer of closing the box
    } cases[] = {
        {MB_OK, {u"OK"}, {6, 6}},
        {MB_OKCANCEL, {u"OK", u"Anuluj"}, {6, 7, 7}},
        {MB_YESNOCANCEL, {u"Tak", u"Nie", u"Anuluj"}, {6, 7, 2, 2}},
        {MB_YESNO, {u"Tak", u"Nie"}, {6, 7, 7}},
    };
    for (const Case& c : cases) {
        // A press ends the dialog, so each button of the set gets a dialog of its own.
        for (size_t i = 0; i < c.captions.size(); ++i) {
            std::vector<UnicodeString> seen;
            int answer = answer_with(
                [&](Tdlg_message& d) {
                    seen = captions(d);
                    press(d.buttons()[i]);
                },
                u"Question?", c.set);
            EXPECT_EQ(seen, c.captions) << "set " << c.set;
            EXPECT_EQ(answer, c.answers[i]) << "set " << c.set << " button " << i;
        }
        // No more input: the box is closed without a button.
        EXPECT_EQ(show_message_dialog(u"Closed", u"", c.set), c.answers.back()) << "set " << c.set;
    }
}

// An answer given in advance, as the host's script gives it, answers the box without showing it, and every
// box is told with its answer.
TEST(Message_dialog, AnAnswerGivenInAdvanceIsTakenAndEachBoxIsTold) {
    // One answer for two boxes: the first box takes the 7 and the second finds the queue empty.
    std::deque<int> given{7};
    std::vector<std::pair<std::u16string, int>> told;
    // The first callback supplies an answer, or nullopt to let the box be shown; the second is
    // told the caption, text and final answer. Both refer to locals of this test, so they must be
    // removed before it ends.
    win::setMessageBoxAnswers(win::MessageBoxAnswers{
        [&]() -> std::optional<int> {
            if (given.empty())
                return std::nullopt;
            int answer = given.front();
            given.pop_front();
            return answer;
        },
        [&](std::u16string_view caption, std::u16string_view text, UINT, int answer) {
            told.emplace_back(std::u16string(caption) + u": " + std::u16string(text), answer);
        }});
    bool shown = false;
    // The action would set the flag if the dialog were shown, so a flag still false proves that
    // the 7 came from the queue alone.
    EXPECT_EQ(answer_with([&](Tdlg_message&) { shown = true; }, u"Save?", MB_YESNO), 7);
    EXPECT_FALSE(shown);
    EXPECT_EQ(show_message_dialog(u"Closed", u"Box", MB_YESNOCANCEL), 2); // none left: shown and closed
    win::setMessageBoxAnswers({});
    // The show call takes the text before the caption, while the record puts the caption first:
    // text "Closed" with caption "Box" is told as "Box: Closed". The box closed without an answer
    // in advance is told too, with its 2.
    EXPECT_EQ(told,
              (std::vector<std::pair<std::u16string, int>>{{u"Caption: Save?", 7}, {u"Box: Closed", 2}}));
}

TEST(Message_dialog, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
    // Neither key follows a click or a change of focus. Enter gives 6, the answer of the first
    // button, and Esc gives 2, the answer of the third.
    EXPECT_EQ(answer_with([](Tdlg_message&) { win::pressKey(VK_RETURN); }, u"q", MB_YESNOCANCEL), 6);
    EXPECT_EQ(answer_with([](Tdlg_message&) { win::pressKey(VK_ESCAPE); }, u"q", MB_YESNOCANCEL), 2);
}

TEST(Message_dialog, ExtraButtonsTheirMarkersAndCaptionReplacements) {
    std::vector<int> tops;
    // Extra buttons follow those of the set, so the indexes are 0 and 1 for Yes and No, 2 for
    // First and 3 for Second. The second extra button answers -2, a negative number that no button
    // of the standard sets gives.
    int answer = answer_with(
        [&](Tdlg_message& d) {
            for (TButton* b : d.buttons())
                tops.push_back(b->Top());
            press(d.buttons()[3]);
        },
        u"four", MB_YESNO, u"First|Second");
    EXPECT_EQ(answer, -2);
    // Buttons 0 and 1 share the top 8, buttons 2 and 3 the top 41, so the rows are 33 pixels
    // apart.
    EXPECT_EQ(tops, (std::vector<int>{8, 8, 41, 41})) << "four buttons in two rows of two";

    answer_with(
        [&](Tdlg_message& d) {
            // The markers are removed from the captions. "#" makes its button the cancel button
            // and "$" makes its button the default one, which here takes that role from OK.
            EXPECT_EQ(captions(d), (std::vector<UnicodeString>{u"OK", u"Later", u"Default"}));
            EXPECT_EQ(d.cancel_button(), d.buttons()[1]);
            EXPECT_EQ(d.default_button(), d.buttons()[2]);
            EXPECT_TRUE(d.buttons()[1]->Cancel);
            win::pressKey(VK_ESCAPE);
        },
        u"markers", MB_OK, u"#Later|$Default");

    // Replacements go by position, and an empty entry keeps the caption: "|Nope" leaves button 0
    // as OK and renames button 1.
    answer_with(
        [&](Tdlg_message& d) {
            EXPECT_EQ(captions(d), (std::vector<UnicodeString>{u"OK", u"Nope"}));
            win::pressKey(VK_ESCAPE);
        },
        u"renamed", MB_OKCANCEL, u"", u"|Nope");
}

TEST(Message_dialog, LinesBecomeLabelsAndLongLinesWrapAt520Pixels) {
    answer_with(
        [](Tdlg_message& d) {
            // Three labels for a text with two line breaks after "three": the empty lines at the
            // end get none. The size is asserted first because the next line reads index 2.
            ASSERT_EQ(d.labels().size(), 3u);
            EXPECT_EQ(d.labels()[2]->Caption(), u"three");
            win::pressKey(VK_RETURN);
        },
        u"one\ntwo\nthree\n\n", MB_OK);
    answer_with(
        [](Tdlg_message& d) {
            // The text is far wider than the cap, so the client width is exactly 520. Wrapping
            // happens inside the one label of the line, without adding a label for each wrapped
            // row.
            EXPECT_EQ(d.ClientWidth(), 520);
            ASSERT_EQ(d.labels().size(), 1u);
            EXPECT_GT(d.labels()[0]->Height(), 2 * d.labels()[0]->Font()->Height() - 2) << "wrapped";
            EXPECT_LE(d.labels()[0]->Left() + d.labels()[0]->Width(), d.pnl_message->Width());
            win::pressKey(VK_RETURN);
        },
        UnicodeString(300, u'w') + u" " + UnicodeString(300, u'w'), MB_OK);
}

// Buttons wider than the 520-pixel cap widen the dialog, so that no caption is cut.
TEST(Message_dialog, ButtonsAreNeverCutByTheWidthCap) {
    // All three captions of the set are replaced by 60 wide letters, so the widths come from the
    // buttons and not from the short text.
    UnicodeString wide(60, u'W');
    answer_with(
        [&](Tdlg_message& d) {
            for (TButton* b : d.buttons())
                EXPECT_LE(b->Left() + b->Width(), d.ClientWidth()) << b->Caption().toUtf8();
            win::pressKey(VK_RETURN);
        },
        u"short", MB_YESNOCANCEL, u"", wide + u"|" + wide + u"|" + wide);
}

// The buttons never cover the don't-show-again box, whatever the text's width and the number of buttons.
TEST(Message_dialog, ButtonsNeverOverlapTheCheckBox) {
    struct Case {
        UnicodeString text;
        unsigned flags;
        UnicodeString extras;
    };
    // The cases vary what decides the width: almost nothing, a long text, three buttons, and four
    // buttons made of two standard and two extra ones.
    for (const Case& c : {Case{u"x", MB_OK, u""}, Case{UnicodeString(120, u'w'), MB_OK, u""},
                          Case{u"short", MB_YESNOCANCEL, u""}, Case{u"short", MB_OKCANCEL, u"One|Two"}}) {
        bool dontShow = false;
        answer_with(
            [&](Tdlg_message& d) {
                TRect box = d.check_dont_show->BoundsRect();
                for (TButton* b : d.buttons()) {
                    TRect r = b->BoundsRect();
                    // Two rectangles are apart when one ends at or before the start of the other
                    // in either direction. Right and bottom lie just outside a rectangle, so a
                    // button with top 40 under a box with bottom 40 touches it without covering
                    // it.
                    bool apart = r.top >= box.bottom || r.bottom <= box.top || r.left >= box.right ||
                                 r.right <= box.left;
                    EXPECT_TRUE(apart) << c.text.toUtf8() << " " << b->Caption().toUtf8();
                    EXPECT_LE(r.right, d.ClientWidth()) << b->Caption().toUtf8();
                }
                win::pressKey(VK_ESCAPE);
            },
            c.text, c.flags, c.extras, u"", &dontShow);
    }
}

TEST(Message_dialog, TheCheckBoxWidensTheDialogAndReportsItsState) {
    // Starts false, so the true seen at the end must have been written by the dialog through the
    // pointer.
    bool dontShow = false;
    answer_with(
        [](Tdlg_message& d) {
            EXPECT_TRUE(d.check_dont_show->Visible());
            // One letter and one OK button need far less than 400 pixels, so this width is due to
            // the check box.
            EXPECT_GE(d.ClientWidth(), 400);
            d.check_dont_show->SetChecked(true);
            win::pressKey(VK_RETURN);
        },
        u"x", MB_OK, u"", u"", &dontShow);
    EXPECT_TRUE(dontShow);
}

} // namespace

namespace {

TEST(Message_dialog, AnIconFlagShowsTheIconAndAPictureCanBeTaken) {
    answer_with(
        [](Tdlg_message& d) {
            EXPECT_TRUE(d.pnl_icon->Visible());
            EXPECT_EQ(d.image->Picture()->Width(), 32);
            std::string error;
            // The picture is taken while the dialog is still open, and the reason for a failure is
            // printed with the test.
            EXPECT_TRUE(
                d.SaveToPng(UnicodeString::fromUtf8(METROLIS_BINARY_DIR "/message_dialog.png"), &error))
                << error;
            win::pressKey(VK_RETURN);
        },
        u"The value is too high.\n\nThe maximum is 10.000000", MB_YESNOCANCEL | MB_ICONWARNING);
    // The same dialog without an icon flag keeps the icon panel hidden.
    answer_with(
        [](Tdlg_message& d) {
            EXPECT_FALSE(d.pnl_icon->Visible());
            win::pressKey(VK_RETURN);
        },
        u"plain", MB_OK);
}

} // namespace

namespace {

std::u16string take(BSTR text) {
    std::u16string copy = text ? std::u16string(text) : u"<none>";
    SysFreeString(text);
    return copy;
}

// A screen reader meets the dialog as one element named by the whole message, with no children; the
// object stays safe to ask after the dialog is gone.
TEST(Message_dialog, AScreenReaderReadsTheWholeMessageAsOneWindowElement) {
    IAccessible* held = nullptr;
    // Events of earlier dialogs are dropped, so those found below were raised for this one.
    win::clearWinEvents();
    answer_with(
        [&](Tdlg_message& d) {
            HWND window = d.Handle();
            // Shown, the dialog tells readers where the focus is, before any of them asked.
            auto told = [&](DWORD event) {
                // All four fields must match, so an event for another window or for a child
                // element does not count.
                return std::any_of(win::winEvents().begin(), win::winEvents().end(),
                                   [&](const win::WinEvent& e) {
                                       return e.event == event && e.window == window &&
                                              e.object == OBJID_CLIENT && e.child == CHILDID_SELF;
                                   });
            };
            EXPECT_TRUE(told(EVENT_OBJECT_SELECTION));
            EXPECT_TRUE(told(EVENT_OBJECT_FOCUS));

            IAccessible* object = nullptr;
            ASSERT_EQ(AccessibleObjectFromWindow(window, DWORD(OBJID_CLIENT), IID_IAccessible,
                                                 reinterpret_cast<void**>(&object)),
                      S_OK);
            BSTR name = nullptr;
            EXPECT_EQ(object->get_accName(win::variantI4(CHILDID_SELF), &name), S_OK);
            // The name keeps both line breaks at the end, although such empty lines get no label.
            EXPECT_EQ(take(name), u"First line.\nSecond line.\n\n");
            VARIANT role;
            EXPECT_EQ(object->get_accRole(win::variantI4(CHILDID_SELF), &role), S_OK);
            EXPECT_EQ(role.lVal, ROLE_SYSTEM_WINDOW);
            // Starts at -1, so the 0 must have been written by the call.
            LONG count = -1;
            EXPECT_EQ(object->get_accChildCount(&count), S_OK);
            EXPECT_EQ(count, 0);
            IDispatch* child = nullptr;
            // Child 1 does not exist, so asking for it or for its name is refused as a bad
            // argument.
            EXPECT_EQ(object->get_accChild(win::variantI4(1), &child), E_INVALIDARG);
            EXPECT_EQ(object->get_accName(win::variantI4(1), &name), E_INVALIDARG);
            // The state is the window's own, from its standard object.
            VARIANT state;
            EXPECT_EQ(object->get_accState(win::variantI4(CHILDID_SELF), &state), S_OK);
            EXPECT_EQ(state.lVal & STATE_SYSTEM_INVISIBLE, 0);

            // One object per dialog: asked again, the same one answers; a clone is another, for the same
            // dialog.
            IAccessible* again = nullptr;
            AccessibleObjectFromWindow(window, DWORD(OBJID_CLIENT), IID_IAccessible,
                                       reinterpret_cast<void**>(&again));
            EXPECT_EQ(again, object);
            // The second request added a reference to the same object; it is given back here, and
            // the first one stays.
            again->Release();
            IEnumVARIANT* children = nullptr;
            // The object is also its own enumerator of children. Cloning that enumerator makes a
            // second accessible object, which reads the same dialog and so gives the same name.
            ASSERT_EQ(object->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&children)), S_OK);
            IEnumVARIANT* copy = nullptr;
            ASSERT_EQ(children->Clone(&copy), S_OK);
            IAccessible* twin = nullptr;
            ASSERT_EQ(copy->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&twin)), S_OK);
            EXPECT_NE(twin, object);
            twin->get_accName(win::variantI4(CHILDID_SELF), &name);
            EXPECT_EQ(take(name), u"First line.\nSecond line.\n\n");
            VARIANT item;
            // The 9 shows that the call really writes the count. With no children, nothing is
            // fetched and the result is S_FALSE, meaning fewer items than asked for.
            ULONG fetched = 9;
            EXPECT_EQ(children->Next(1, &item, &fetched), S_FALSE);
            EXPECT_EQ(fetched, 0u);
            twin->Release();
            copy->Release();
            children->Release();

            EXPECT_EQ(win::readAccessible(window),
                      std::vector<std::u16string>{u"\"First line.\nSecond line.\n\n\" window, focusable"});
            // The reference is handed on without a release, so the object outlives the dialog that
            // the next key closes.
            held = object;
            win::pressKey(VK_RETURN);
        },
        u"First line.\nSecond line.\n\n", MB_OK);
    // Stays null if an assertion stopped the step early; the test then ends here and not in a call
    // through null.
    ASSERT_NE(held, nullptr);
    BSTR name = nullptr;
    EXPECT_EQ(held->get_accName(win::variantI4(CHILDID_SELF), &name), S_OK);
    EXPECT_EQ(take(name), u"");
    held->Release();
}

// A caption starting with "~" loses the marker and shows the elevation shield before its text, in a button
// wide enough for both.
TEST(Message_dialog, TheTildeMarkerShowsTheElevationShield) {
    answer_with(
        [](Tdlg_message& d) {
            // The order is OK, Later and then the marked button, so index 1 serves as the plain
            // button for comparison.
            ASSERT_EQ(d.buttons().size(), 3u);
            TButton* elevated = d.buttons()[2];
            EXPECT_EQ(elevated->Caption(), u"Install for all users of this computer");
            EXPECT_TRUE(elevated->ElevationRequired());
            EXPECT_FALSE(d.buttons()[1]->ElevationRequired());
            TObjectPtr<TBitmap> shown = painted(elevated);
            TObjectPtr<TBitmap> plain = painted(d.buttons()[1]);
            // The shield's blue and gold quarters, left of the caption; none on a plain button.
            auto shieldPixels = [](TBitmap& b, int right) {
                int found = 0;
                for (int x = 0; x < right; ++x)
                    for (int y = 0; y < b.Height(); ++y) {
                        // A TColor holds blue in its high byte and red in its low one: 0xC8641E is
                        // red 30, green 100, blue 200, and 0x1EC4F0 is red 240, green 196, blue
                        // 30. Only exact matches count, so blended edge pixels are left out.
                        auto rgb = uint32_t(ColorToRGB(b.Canvas()->Pixels[x][y]));
                        found += rgb == 0xC8641E || rgb == 0x1EC4F0;
                    }
                return found;
            };
            EXPECT_GT(shieldPixels(*shown, shown->Width()), 40);
            EXPECT_EQ(shieldPixels(*plain, plain->Width()), 0);
            std::string error;
            EXPECT_TRUE(d.SaveToPng(UnicodeString::fromUtf8(METROLIS_BINARY_DIR "/message_dialog_shield.png"),
                                    &error))
                << error;
            win::pressKey(VK_ESCAPE);
        },
        u"Install the add-in?", MB_OK, u"Later|~Install for all users of this computer");
}

} // namespace
