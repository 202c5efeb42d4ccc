// The library's message dialog answered by a user: each button set, extra buttons and their markers,
// caption replacements, the message's lines, the width limits and the don't-show-again box.
#include "tests/support/Controls_fixture.h"

#include "platform/win/Win_dialogs.h"
#include "zk/util/Messagedialog.h"
#include "zk/util/Zk_captionpanel.h"

#include <deque>

namespace {

Tdlg_message* open_dialog() {
    return dynamic_cast<Tdlg_message*>(Screen->ActiveForm());
}

// Shows the dialog and lets the action answer it; the dialog is looked at before the answer.
int answer_with(std::function<void(Tdlg_message&)> action, const UnicodeString& text, unsigned flags,
                const UnicodeString& extras = {}, const UnicodeString& replacements = {},
                bool* dontShow = nullptr) {
    Script user;
    user.then([&] {
        Tdlg_message* dialog = open_dialog();
        ASSERT_NE(dialog, nullptr);
        action(*dialog);
    });
    return show_message_dialog(text, u"Caption", flags, extras, replacements, dontShow);
}

void press(TButton* button) {
    TPoint p = button->ClientToScreen(TPoint(5, 5));
    win::click(POINT{p.x, p.y});
}

std::vector<UnicodeString> captions(const Tdlg_message& d) {
    std::vector<UnicodeString> out;
    for (TButton* b : d.buttons())
        out.push_back(b->Caption());
    return out;
}

TEST(Message_dialog, EachButtonSetAnswersByTheButtonPressedAndByClosing) {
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
    std::deque<int> given{7};
    std::vector<std::pair<std::u16string, int>> told;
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
    EXPECT_EQ(answer_with([&](Tdlg_message&) { shown = true; }, u"Save?", MB_YESNO), 7);
    EXPECT_FALSE(shown);
    EXPECT_EQ(show_message_dialog(u"Closed", u"Box", MB_YESNOCANCEL), 2); // none left: shown and closed
    win::setMessageBoxAnswers({});
    EXPECT_EQ(told,
              (std::vector<std::pair<std::u16string, int>>{{u"Caption: Save?", 7}, {u"Box: Closed", 2}}));
}

TEST(Message_dialog, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
    EXPECT_EQ(answer_with([](Tdlg_message&) { win::pressKey(VK_RETURN); }, u"q", MB_YESNOCANCEL), 6);
    EXPECT_EQ(answer_with([](Tdlg_message&) { win::pressKey(VK_ESCAPE); }, u"q", MB_YESNOCANCEL), 2);
}

TEST(Message_dialog, ExtraButtonsTheirMarkersAndCaptionReplacements) {
    std::vector<int> tops;
    int answer = answer_with(
        [&](Tdlg_message& d) {
            for (TButton* b : d.buttons())
                tops.push_back(b->Top());
            press(d.buttons()[3]);
        },
        u"four", MB_YESNO, u"First|Second");
    EXPECT_EQ(answer, -2);
    EXPECT_EQ(tops, (std::vector<int>{8, 8, 41, 41})) << "four buttons in two rows of two";

    answer_with(
        [&](Tdlg_message& d) {
            EXPECT_EQ(captions(d), (std::vector<UnicodeString>{u"OK", u"Later", u"Default"}));
            EXPECT_EQ(d.cancel_button(), d.buttons()[1]);
            EXPECT_EQ(d.default_button(), d.buttons()[2]);
            EXPECT_TRUE(d.buttons()[1]->Cancel);
            win::pressKey(VK_ESCAPE);
        },
        u"markers", MB_OK, u"#Later|$Default");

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
            ASSERT_EQ(d.labels().size(), 3u);
            EXPECT_EQ(d.labels()[2]->Caption(), u"three");
            win::pressKey(VK_RETURN);
        },
        u"one\ntwo\nthree\n\n", MB_OK);
    answer_with(
        [](Tdlg_message& d) {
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
    for (const Case& c : {Case{u"x", MB_OK, u""}, Case{UnicodeString(120, u'w'), MB_OK, u""},
                          Case{u"short", MB_YESNOCANCEL, u""}, Case{u"short", MB_OKCANCEL, u"One|Two"}}) {
        bool dontShow = false;
        answer_with(
            [&](Tdlg_message& d) {
                TRect box = d.check_dont_show->BoundsRect();
                for (TButton* b : d.buttons()) {
                    TRect r = b->BoundsRect();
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
    bool dontShow = false;
    answer_with(
        [](Tdlg_message& d) {
            EXPECT_TRUE(d.check_dont_show->Visible());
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
            EXPECT_TRUE(
                d.SaveToPng(UnicodeString::fromUtf8(METROLIS_BINARY_DIR "/message_dialog.png"), &error))
                << error;
            win::pressKey(VK_RETURN);
        },
        u"The value is too high.\n\nThe maximum is 10.000000", MB_YESNOCANCEL | MB_ICONWARNING);
    answer_with(
        [](Tdlg_message& d) {
            EXPECT_FALSE(d.pnl_icon->Visible());
            win::pressKey(VK_RETURN);
        },
        u"plain", MB_OK);
}

} // namespace
