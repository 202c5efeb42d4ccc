// The window layer: the translation walk and the get_text calls it makes, dialogs owned by Pelorin's
// main window, host colours, the focus rule, and dialog geometry kept in the settings' collection.
#include "Windows_fixture.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "plugin/frame/Plugin_base.h"
#include "windows/Window_layer.h"
#include "zk/util/Cmpt_common.h"

namespace {

using windows_test::hostColor;

// Has its own class info, so the translation can tell it from a plain TMenuItem. Its caption must
// stay as designed: for menu items the walk goes by the exact class, not by what a class derives
// from.
class Own_item : public TMenuItem {
public:
    using TMenuItem::TMenuItem;
    VCL_CLASS_INFO(Own_item, TMenuItem)
};

// A dialog designed with keys as its texts, as the plug-in's forms are.
class Keyed_dialog : public vcl_zk::Dialog {
public:
    // The members are created before this body runs, so the setters can use them. The parent links
    // set the order of the walk: the panel with its label, then the button. The menu items and the
    // action have no parent and are reached through their owner, the dialog.
    explicit Keyed_dialog(cpp::PluginBase* plugin) : vcl_zk::Dialog(plugin, nullptr) {
        SetName(u"KeyedDialog");
        SetCaption(u"dlg.caption");
        SetBounds(300, 200, 400, 300);
        panel->SetParent(this);
        label->SetParent(panel);
        label->SetCaption(u"lbl.text");
        blank->SetParent(panel);
        button->SetParent(this);
        button->SetCaption(u"btn.ok");
        button->Hint = u"btn.ok.hint";
        item->Caption = u"menu.item";
        own->Caption = u"menu.own";
        action->Caption = u"act.caption";
        action->Hint = u"act.hint";
    }
    TPanel* panel = new TPanel(this);
    TLabel* label = new TLabel(this);
    TEdit* blank = new TEdit(this); // no caption, no hint: never asked for
    TButton* button = new TButton(this);
    TMenuItem* item = new TMenuItem(this);
    Own_item* own = new Own_item(this);
    TAction* action = new TAction(this);
};

struct Window_layer_test : windows_test::WindowsTest {
    void SetUp() override {
        WindowsTest::SetUp();
        plugin.pluginId = id;
        plugin.ownerWindow = pelorin::host().mainWindow();
        // The layer is given the address of the fixture's collection, so TearDown takes it back
        // before the fixture is gone. The dialogs are locals of the test bodies and die earlier,
        // while their geometry can still be stored.
        vcl_zk::setWindowsGeometry(&geometry);
        auto& texts = pelorin::host().plugin(id)->texts;
        // The prefix tells a translated text from its key: btn.ok becomes T:btn.ok. A text exists
        // for menu.own too, so its unchanged caption cannot come from a missing text.
        for (const char* key : {"dlg.caption", "lbl.text", "btn.ok", "btn.ok.hint", "menu.item",
                                "act.caption", "act.hint", "menu.own"})
            texts[key] = UnicodeString::fromUtf8(std::string("T:") + key);
        pelorin::host().takeCalls();
    }
    void TearDown() override {
        vcl_zk::setWindowsGeometry(nullptr);
        WindowsTest::TearDown();
    }
    // Takes the recorded calls and keeps the key of each get_text. It relies on a comma and one
    // blank before the key, and skips both. The key keeps its quotes, which is why the expected
    // list has them.
    std::vector<std::string> textCalls() {
        std::vector<std::string> keys;
        for (const auto& c : pelorin::host().takeCalls())
            if (c.name == "get_text")
                keys.push_back(c.arguments.substr(c.arguments.find(',') + 2));
        return keys;
    }

    cpp::PluginBase plugin{nullptr, u"test"};
    ZK_windows_config geometry;
};

TEST_F(Window_layer_test, TranslateWalksCaptionThenControlsDepthFirstThenOwnedComponents) {
    auto dialog = NewObject<Keyed_dialog>(&plugin);
    pelorin::host().takeCalls();
    dialog->translate();
    std::vector<std::string> calls = textCalls();
    std::vector<std::string> expected{"\"dlg.caption\"", "\"lbl.text\"",    "\"btn.ok\"",  "\"btn.ok.hint\"",
                                      "\"menu.item\"",   "\"act.caption\"", "\"act.hint\""};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(dialog->Caption(), u"T:dlg.caption");
    EXPECT_EQ(dialog->label->Caption(), u"T:lbl.text");
    EXPECT_EQ(dialog->button->Hint, u"T:btn.ok.hint");
    EXPECT_EQ(dialog->item->Caption, u"T:menu.item");
    EXPECT_EQ(dialog->own->Caption, u"menu.own"); // a subclass of TMenuItem is left alone
    EXPECT_EQ(dialog->action->Hint, u"T:act.hint");
}

TEST_F(Window_layer_test, ADialogIsATopLevelWindowOwnedByPelorinsMainWindow) {
    auto dialog = NewObject<Keyed_dialog>(&plugin);
    EXPECT_EQ(dialog->ParentWindow(), pelorin::host().mainWindow());
    EXPECT_EQ(GetWindowLongPtrW(dialog->Handle(), GWL_STYLE) & LONG_PTR(WS_CHILD), 0);
    // The qualified name calls the version of vcl::Window itself. Index 1 is 0x010101 * 2 =
    // 0x020202, a value no other index has.
    dialog->vcl::Window::applyHostColors();
    EXPECT_EQ(dialog->Color(), hostColor(1));
}

TEST_F(Window_layer_test, FocusSkipsAControlInAHiddenPanel) {
    auto dialog = NewObject<Keyed_dialog>(&plugin);
    auto* edit = new TEdit(dialog.get());
    edit->SetParent(dialog.get());
    dialog->focusControl(edit);
    EXPECT_EQ(dialog->ActiveControl(), edit);
    dialog->panel->Hide();
    dialog->focusControl(dialog->blank);
    EXPECT_EQ(dialog->ActiveControl(), edit);
}

TEST_F(Window_layer_test, GeometryIsStoredAtDestructionAndRestoredKeeping100PixelsOnTheDesktop) {
    {
        auto first = NewObject<Keyed_dialog>(&plugin);
        EXPECT_EQ(first->BoundsRect(), TRect(300, 200, 700, 500)); // no item yet: where it was designed
        first->SetBounds(50, 60, 410, 310);
    }
    // The end of the block destroyed the dialog and so wrote this item, filed under the dialog's
    // name. Later dialogs update the same item.
    ZK_window_config* item = find_window_config(geometry, u"KeyedDialog");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ((std::vector<int>{item->Left, item->Top, item->Width, item->Height}),
              (std::vector<int>{50, 60, 410, 310}));
    EXPECT_EQ(item->WindowState, wsNormal);
    EXPECT_EQ(NewObject<Keyed_dialog>(&plugin)->BoundsRect(), TRect(50, 60, 460, 370));

    // A window 410 wide at -5000 would end at -4590, out of sight. Restoring moves it until its
    // right edge is at 100, so Left becomes 100 - 410 = -310.
    item->Left = -5000;
    auto moved = NewObject<Keyed_dialog>(&plugin);
    EXPECT_EQ(moved->Left(), 100 - 410);
    EXPECT_EQ(moved->Position, poDesigned);
    moved->SetWindowState(wsMaximized);
    moved.reset();
    EXPECT_EQ(int(item->WindowState), 2);
    EXPECT_EQ(item->Left, 100 - 410); // the normal rectangle, not the maximised one
    EXPECT_EQ(item->Width, 410);
}

} // namespace
