// The translator over a form holding every class it knows (and subclasses it must leave alone), with
// Pelorin's texts from the host linked into this program, and the library's text hook.
#include "platform/dx/cxColorComboBox.h"
#include "platform/dx/cxPC.h"
#include "platform/dx/dxBar.h"
#include "platform/dx/dxRibbon.h"
#include "platform/pelorin/Host.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Localizer.h"
#include "zk/util/Zk_localization.h"

#include <gtest/gtest.h>

namespace {

// Its class info makes it a class of its own, so a lookup by exact class does not see a TComboBox
// here. Its item is a known key, so an untouched text proves that the class was passed over, not
// that the lookup failed.
class Own_combo : public TComboBox {
public:
    using TComboBox::TComboBox;
    VCL_CLASS_INFO(Own_combo, TComboBox)
};

// Every known text is its key with T: in front, so a translated text, an untouched one and the
// empty answer for an unknown key can be told apart. Double work shows as well: translating
// T:tab.one again would ask for a key that is not there and leave an empty text.
struct Localizer_test : ::testing::Test {
    int32_t id = 0;
    TObjectPtr<TForm> form = NewObject<TForm>(nullptr);
    void SetUp() override {
        bindHostApi();
        id = pelorin::host().registerPlugin("localizer-test");
        auto& texts = pelorin::host().plugin(id)->texts;
        // The empty string is a key here on purpose, because an empty tab caption is looked up too
        // and must come back as T: alone. The key unknown.bar is left out for the opposite case.
        for (const char* key :
             {"tab.one", "tab.two", "ribbon.tab", "ribbon.app", "hint.color", "unit.m", "unit.ft", "unit.in",
              "bar.caption", "bar.hint", "bar.main", "", "editor.too_high_value"})
            texts[key] = u"T:" + UnicodeString::fromUtf8(key);
        vcl_zk::createLocalizer(id);
    }
    // The translator is one object for the whole program, so no test may leave it behind. The last
    // test deletes it itself, so this call then comes second and must do nothing.
    void TearDown() override { vcl_zk::deleteLocalizer(); }
    // The form is owner and parent at once: as owner it frees the control and lists it among its
    // components, as parent it lists it among its controls. Such a control passes through both
    // loops of translateForm, while the bar items have only an owner and are reached by the
    // component loop alone.
    template <class C> C* add() {
        auto* c = new C(form.get());
        c->SetParent(form.get());
        return c;
    }
    // What the window layer does for a form: every control, then every owned component.
    void translateForm() {
        for (int i = 0; i < form->ControlCount(); ++i)
            vcl_zk::localizer()->translateControl(form->Controls(i));
        for (int i = 0; i < form->ComponentCount(); ++i)
            vcl_zk::localizer()->translateComponent(form->Components(i));
    }
};

TEST_F(Localizer_test, EveryListedClassGetsItsOwnTextsTranslated) {
    auto* tabs = add<TcxTabControl>();
    tabs->Tabs()->Add(u"tab.one");
    tabs->Tabs()->Add(u"");
    tabs->Tabs()->Add(u"tab.two");
    tabs->Hint = u"tab.one";
    auto* ribbon = add<TdxRibbon>();
    ribbon->AddTab(u"ribbon.tab");
    ribbon->ApplicationButton.Text = u"ribbon.app";
    auto* colors = add<TcxColorComboBox>();
    colors->Hint = u"hint.color";
    colors->Items.push_back({clRed, u"unit.m"});
    auto* combo = add<TComboBox>();
    for (const char16_t* item : {u"unit.m", u"unit.ft", u"unit.in"})
        combo->Items()->Add(item);
    // A chosen item makes the replacement of the list observable: index 1 must survive it, and the
    // shown text must change from unit.ft to T:unit.ft along with the item.
    combo->SetItemIndex(1);
    auto* own = add<Own_combo>();
    own->Items()->Add(u"unit.m");
    auto* button = new TdxBarButton(form.get());
    button->Caption = u"bar.caption";
    auto* large = new TdxBarLargeButton(form.get());
    large->Caption = u"bar.caption";
    large->Hint = u"bar.hint";
    auto* sub = new TdxBarSubItem(form.get());
    sub->Hint = u"bar.hint";
    auto* label = new TdxBarStatic(form.get());
    label->Caption = u"bar.caption";
    auto* separator = new TdxBarSeparator(form.get());
    separator->Caption = u"bar.caption";
    auto* manager = new TdxBarManager(form.get());
    manager->AddBar(u"bar.main");
    manager->AddBar(u"unknown.bar");

    translateForm();

    EXPECT_EQ(tabs->Tabs()->Get(0), u"T:tab.one");
    EXPECT_EQ(tabs->Tabs()->Get(1), u"T:") << "an empty tab caption is translated as well";
    EXPECT_EQ(tabs->Tabs()->Get(2), u"T:tab.two");
    EXPECT_EQ(tabs->Hint, u"tab.one") << "hints of tab controls are the window layer's";
    EXPECT_EQ(ribbon->Tab(0)->Caption, u"T:ribbon.tab");
    EXPECT_EQ(ribbon->ApplicationButton.Text, u"T:ribbon.app");
    EXPECT_EQ(colors->Hint, u"T:hint.color");
    EXPECT_EQ(colors->Items[0].Description, u"unit.m") << "the colour list's items stay";
    EXPECT_EQ(combo->Items()->Get(0), u"T:unit.m");
    EXPECT_EQ(combo->Items()->Get(2), u"T:unit.in");
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), u"T:unit.ft");
    EXPECT_EQ(own->Items()->Get(0), u"unit.m") << "a subclass is not a listed class";
    EXPECT_EQ(button->Caption, u"T:bar.caption");
    EXPECT_EQ(button->Hint, u"") << "an empty hint is skipped";
    EXPECT_EQ(large->Hint, u"T:bar.hint");
    EXPECT_EQ(sub->Caption, u"");
    EXPECT_EQ(sub->Hint, u"T:bar.hint");
    EXPECT_EQ(label->Caption, u"T:bar.caption");
    EXPECT_EQ(separator->Caption, u"T:bar.caption");
    EXPECT_EQ(manager->Bar(0)->Caption, u"T:bar.main");
    EXPECT_EQ(manager->Bar(1)->Caption, u"") << "a key Pelorin does not know yields its empty answer";

    vcl_zk::localizer()->translateControl(nullptr);
    vcl_zk::localizer()->translateComponent(nullptr);
}

TEST_F(Localizer_test, ARibbonWithoutTabsStillGetsItsApplicationButtonTranslated) {
    auto* ribbon = add<TdxRibbon>();
    ribbon->ApplicationButton.Text = u"ribbon.app";
    translateForm();
    EXPECT_EQ(ribbon->ApplicationButton.Text, u"T:ribbon.app");
}

TEST_F(Localizer_test, TheLibraryHookAnswersWhileTheTranslatorLives) {
    EXPECT_EQ(vcl_zk::translateLibraryText("editor.too_high_value"), u"T:editor.too_high_value");
    set_library_translator(vcl_zk::translateLibraryText);
    // The translation's conversions differ from the default's: the default format is used.
    EXPECT_NE(library_format(LT_EDITOR_TOO_HIGH).find(u"%lf"), std::u16string::npos);
    EXPECT_EQ(library_text(LT_EDITOR_TOO_HIGH), u"T:editor.too_high_value");
    vcl_zk::deleteLocalizer();
    EXPECT_EQ(vcl_zk::translateLibraryText("editor.too_high_value"), u"");
    EXPECT_EQ(library_text(LT_WARNING_ERROR), u"") << "after unload the hook answers empty texts";
    // The hook is global and outlives the fixture, so it is taken out by hand; otherwise later
    // tests would keep getting empty library texts.
    set_library_translator(nullptr);
}

} // namespace
