/*
 * Replaces the texts held by certain controls and bar items with the host's texts, using the
 * present text as the key. The class of the object is tested first, then each text is read, looked
 * up through get_text and put back in the same place. As the translation overwrites its key, a
 * second run over the same control would look up the translated text. One Localizer, owned here,
 * carries the plug-in id for all lookups.
 */
#include "plugin/frame/Localizer.h"

#include "platform/dx/cxColorComboBox.h"
#include "platform/dx/cxPC.h"
#include "platform/dx/dxBar.h"
#include "platform/dx/dxRibbon.h"
#include "platform/vcl/StdCtrls.h"
#include "plugin/frame/Host_api.h"

#include <memory>

namespace vcl_zk {

namespace {

std::unique_ptr<Localizer> g_localizer;

// The class test is exact: a subclass of a listed class keeps its texts.
template <class T> T* exactly(TObject* object) {
    // Each class has a single info object, so comparing addresses is enough, and the cast is right
    // once they match.
    return object && &object->ClassInfo() == &T::StaticClassInfo() ? static_cast<T*>(object) : nullptr;
}

} // namespace

UnicodeString Localizer::translate(const UnicodeString& text) const {
    // Keys are 8-bit texts in the system's code page, which is UTF-8 here.
    const char16_t* answer = get_text(pluginId_, text.toUtf8().c_str());
    return answer ? UnicodeString(answer) : UnicodeString();
}

void Localizer::translateControl(TControl* control) const {
    if (auto* tabs = exactly<TcxTabControl>(control)) {
        for (int i = 0; i < tabs->Tabs()->Count(); ++i)
            tabs->Tabs()->Put(i, translate(tabs->Tabs()->Get(i)));
        // The tabs' texts were changed through the list, so a repaint is requested to show them.
        tabs->Invalidate();
    } else if (auto* ribbon = exactly<TdxRibbon>(control)) {
        for (int i = 0; i < ribbon->Tabs()->Count(); ++i)
            ribbon->Tab(i)->Caption = translate(ribbon->Tab(i)->Caption);
        ribbon->ApplicationButton.Text = translate(ribbon->ApplicationButton.Text);
        ribbon->Invalidate();
    } else if (auto* colors = exactly<TcxColorComboBox>(control)) {
        // An empty hint is skipped, so that the empty text is not looked up as a key.
        if (!colors->Hint.empty())
            colors->Hint = translate(colors->Hint);
    } else if (auto* combo = exactly<TComboBox>(control)) {
        // The items are replaced in place, so that the selection keeps its index.
        int index = combo->ItemIndex();
        for (int i = 0; i < combo->Items()->Count(); ++i)
            combo->Items()->Put(i, translate(combo->Items()->Get(i)));
        // A negative index means that nothing was selected, and it stays that way.
        if (index >= 0)
            combo->SetItemIndex(index);
    }
}

void Localizer::translateComponent(TComponent* component) const {
    TdxBarItem* item = nullptr;
    if (!component)
        return;
    // These five classes keep caption and hint in their common base TdxBarItem, so one branch
    // serves them all.
    if (exactly<TdxBarLargeButton>(component) || exactly<TdxBarButton>(component) ||
        exactly<TdxBarSubItem>(component) || exactly<TdxBarStatic>(component) ||
        exactly<TdxBarSeparator>(component))
        item = static_cast<TdxBarItem*>(component);
    if (item) {
        if (!item->Caption.empty())
            item->Caption = translate(item->Caption);
        if (!item->Hint.empty())
            item->Hint = translate(item->Hint);
    } else if (auto* manager = exactly<TdxBarManager>(component)) {
        for (int i = 0; i < manager->Bars()->Count(); ++i)
            manager->Bar(i)->Caption = translate(manager->Bar(i)->Caption);
    }
}

Localizer* localizer() {
    return g_localizer.get();
}

void createLocalizer(int32_t pluginId) {
    // A second call replaces the first translator and deletes it, so pointers got from localizer()
    // must not be kept.
    g_localizer = std::make_unique<Localizer>(pluginId);
}

void deleteLocalizer() {
    g_localizer.reset();
}

std::u16string translateLibraryText(const char* key) {
    if (!g_localizer)
        return {};
    // A null key is looked up as the empty key. The answer is copied, so the caller does not
    // depend on the host's buffer.
    const char16_t* answer = get_text(g_localizer->pluginId(), key ? key : "");
    return answer ? std::u16string(answer) : std::u16string();
}

} // namespace vcl_zk
