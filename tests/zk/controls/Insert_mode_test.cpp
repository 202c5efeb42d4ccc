// The insert mode shared through the application's message hook: the Insert key asks the hook, which
// switches every in-house edit and combo box of the form.
#include "tests/support/Controls_fixture.h"

#include "zk/controls/Zk_combo.h"
#include "zk/controls/Zk_edit.h"
#include "zk/controls/Zk_multi_edit.h"

namespace {

using Insert_mode = Form_fixture;

TEST_F(Insert_mode, TheInsertKeyAsksTheHookWhichSwitchesEveryEditOfTheForm) {
    auto* line = add<ZK_line_edit>(10, 10, 100, 22);
    auto* memo = add<ZK_multi_edit>(10, 40, 100, 60);
    auto* combo = add<ZK_combo>(10, 110, 100, 22);
    line->SetText(u"abc");
    form->Show();
    line->SetFocus();
    line->SetSelStart(0);
    win::pressKey(VK_INSERT);
    EXPECT_TRUE(line->InsertMode()) << "without a hook the Insert key changes nothing";

    std::vector<WPARAM> asked;
    Application->OnMessage = [&](MSG& message, bool& handled) {
        if (message.message != ZK_MSG_INSERT_KEY)
            return;
        asked.push_back(message.wParam);
        set_insert_mode_all(form.get(), message.wParam != 0);
        handled = true;
    };
    win::pressKey(VK_INSERT);
    Application->OnMessage = nullptr;
    EXPECT_EQ(asked, std::vector<WPARAM>{0}) << "the mode asked for is the opposite of the edit's";
    EXPECT_FALSE(line->InsertMode());
    EXPECT_FALSE(memo->InsertMode());
    EXPECT_FALSE(combo->InsertMode());
    win::typeText(u"x");
    EXPECT_EQ(line->Text(), u"xbc");
}

} // namespace
