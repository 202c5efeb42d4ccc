// What a screen reader reads of the standard controls: fields (edits, combo boxes) by the label that
// names them, with their role and their text as value; buttons that show only an image by their hint or
// action; and speed buttons as push buttons of their parent, a toggle pressed or not.
#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Win_accessibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Readable : ::testing::Test {
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    TPanel* panel = new TPanel(form.get());
    void SetUp() override {
        form->SetBounds(100, 100, 400, 300);
        panel->SetParent(form.get());
        panel->SetBounds(0, 0, 400, 200);
        form->Show();
    }
    template <class T> T* place(int left, int top, int width, int height, const char16_t* caption = u"") {
        auto* c = new T(form.get());
        c->SetParent(panel);
        c->SetBounds(left, top, width, height);
        if (*caption)
            c->SetCaption(caption);
        return c;
    }
    static std::vector<std::string> read(HWND window) {
        std::vector<std::string> lines;
        for (const std::u16string& line : win::readAccessible(window))
            lines.push_back(win::toUtf8(line));
        return lines;
    }
    static std::string first(TWinControl* control) {
        std::vector<std::string> lines = read(control->Handle());
        return lines.empty() ? std::string() : lines.front();
    }
};

} // namespace

TEST_F(Readable, AFieldIsNamedByItsLabelWithItsRoleAndItsTextAsValue) {
    // The label on the left on the same line names the edit, not the one further left nor the one
    // above; the combo box below has only a label above it; the third edit is named by FocusControl.
    place<TLabel>(10, 14, 40, 16, u"Far:");
    place<TLabel>(60, 14, 50, 16, u"&Theme:");
    place<TLabel>(10, 50, 80, 16, u"Type");
    auto* edit = place<TEdit>(120, 10, 100, 22);
    edit->SetText(u"Blue");
    auto* combo = place<TComboBox>(10, 68, 120, 22);
    combo->Items()->Add(u"Oblique");
    combo->SetItemIndex(0);
    auto* named = place<TLabel>(250, 150, 60, 16, u"Filter:");
    auto* filter = place<TEdit>(10, 150, 100, 22);
    named->SetFocusControl(filter);
    auto* password = place<TEdit>(250, 10, 100, 22);
    password->PasswordChar = u'*';
    password->SetText(u"secret");

    EXPECT_EQ(first(edit), "\"Theme\" text, focusable, value \"Blue\"");
    EXPECT_EQ(first(combo), "\"Type\" combo box, focusable, value \"Oblique\"");
    EXPECT_EQ(first(filter), "\"Filter\" text, focusable, value \"\"");
    EXPECT_EQ(first(password), "\"\" text, focusable") << "no label, and a password is no value to read";
    // A label freed before its field names it no longer.
    named->Free();
    EXPECT_EQ(first(filter), "\"\" text, focusable, value \"\"");
}

TEST_F(Readable, ButtonsShowingOnlyAnImageAreNamedAndSpeedButtonsAreElementsOfTheirParent) {
    auto* actions = new TActionList(form.get());
    auto* save = new TAction(form.get());
    save->Caption = u"&Save to file";
    save->SetActionList(actions);
    auto* byAction = place<TButton>(10, 10, 30, 25);
    byAction->Action = save;
    auto* byHint = place<TButton>(50, 10, 30, 25);
    byHint->Hint = u"Restore defaults";
    auto* toggle = place<TSpeedButton>(90, 10, 90, 25, u"Select in model");
    toggle->GroupIndex = 2;
    toggle->AllowAllUp = true;
    auto* options = place<TSpeedButton>(190, 10, 30, 25);
    options->Hint = u"Options";
    options->GroupIndex = 3;
    options->AllowAllUp = true;
    options->SetDown(true);
    auto* disabled = place<TSpeedButton>(230, 10, 30, 25, u"Off");
    disabled->SetEnabled(false);
    place<TLabel>(270, 10, 40, 16, u"Not an element");

    EXPECT_EQ(read(panel->Handle()), (std::vector<std::string>{
                                         "\"\" client, focusable",
                                         "1: \"Save to file\" push button, focusable",
                                         "2: \"Restore defaults\" push button, focusable",
                                         "3: \"Select in model\" push button, normal",
                                         "4: \"Options\" push button, pressed",
                                         "5: \"Off\" push button, unavailable",
                                     }));
    toggle->Click();
    EXPECT_EQ(read(panel->Handle())[3], "3: \"Select in model\" push button, pressed");
}
