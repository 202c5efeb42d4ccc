/*
 * Ties the plug-in's windows and dialogs to their host: shown windows are listed in the plug-in,
 * captions and hints are looked up as keys, and colours come from the host. The plain layer in vcl
 * does this with one background colour. Layer in vcl_zk wraps it, running the localizer ahead of
 * the host's lookup and colouring through the shared design. Dialogs there also restore their
 * placement after construction and store it on destruction, so setWindowsGeometry has to be called
 * before a dialog is built.
 */
#include "windows/Window_layer.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "plugin/frame/Host_api.h"
#include "plugin/frame/Localizer.h"
#include "plugin/frame/Plugin_base.h"
#include "windows/Plugin_layers.h"
#include "windows/Update_design.h"
#include "zk/util/Cmpt_common.h"

namespace vcl {

Window::Window(cpp::PluginBase* plugin)
    : ownerWindow(plugin ? plugin->ownerWindow : nullptr), pluginId(plugin ? plugin->pluginId : 0),
      plugin(plugin) {}

// A window destroyed while still listed would leave a dangling pointer in shownWindows.
Window::~Window() {
    listAsShown(false);
}

void Window::applyHostColors() {
    SetColor(TColor(get_gui_color(pluginId, 1)));
}

void Window::DoShow() {
    listAsShown(true);
    Frame::DoShow();
}

void Window::DoHide() {
    listAsShown(false);
    Frame::DoHide();
}

void Window::listAsShown(bool shown) {
    // A window never listed does not touch the plug-in: it may go after it.
    if (shown == listed_)
        return;
    auto* owner = dynamic_cast<vcl::PluginBase*>(plugin);
    if (!owner)
        return;
    // Erasing first keeps at most one entry per window and puts the newly shown one last.
    std::erase(owner->shownWindows, this);
    if (shown)
        owner->shownWindows.push_back(this);
    // Set only once an owner was found, so without one the flag stays false and the destructor
    // returns early.
    listed_ = shown;
}

UnicodeString Window::hostText(const UnicodeString& key) const {
    // Keys are 8-bit texts in the system's code page, which is UTF-8 here.
    const char16_t* answer = get_text(pluginId, key.toUtf8().c_str());
    return answer ? UnicodeString(answer) : UnicodeString();
}

void Window::translate() {
    translateChildren(this);
}

// Descends depth first. Menu items and actions are not controls, so they are reached through each
// container's owned components instead.
void Window::translateChildren(TWinControl* container) {
    for (int i = 0; i < container->ControlCount(); ++i) {
        TControl* child = container->Controls(i);
        translateControl(child);
        if (auto* windowed = dynamic_cast<TWinControl*>(child))
            translateChildren(windowed);
    }
    for (int i = 0; i < container->ComponentCount(); ++i)
        translateComponent(container->Components(i));
}

void Window::translateControl(TControl* control) {
    if (!control)
        return;
    // An edit's text is what the user typed or the window put there (a number), not a key.
    if (!control->Caption().empty() && !dynamic_cast<TCustomEdit*>(control))
        control->SetCaption(hostText(control->Caption()));
    // The answer overwrites the key, so a second pass would look up the translated text.
    if (!control->Hint.empty())
        control->Hint = hostText(control->Hint);
}

void Window::translateComponent(TComponent* component) {
    if (!component)
        return;
    auto translateBoth = [this](UnicodeString& caption, UnicodeString& hint) {
        // A menu's separator ("-") is no text to translate.
        if (!caption.empty() && caption != u"-")
            caption = hostText(caption);
        if (!hint.empty())
            hint = hostText(hint);
    };
    // The class must match exactly: descendants of TMenuItem or TAction keep their texts.
    if (&component->ClassInfo() == &TMenuItem::StaticClassInfo()) {
        auto* item = static_cast<TMenuItem*>(component);
        translateBoth(item->Caption, item->Hint);
    } else if (&component->ClassInfo() == &TAction::StaticClassInfo()) {
        auto* action = static_cast<TAction*>(component);
        translateBoth(action->Caption, action->Hint);
    }
}

void Window::focusControl(TWinControl* control) {
    // One hidden or disabled ancestor is enough to leave the focus alone. A null control skips the
    // loop and reaches SetActiveControl.
    for (TControl* c = control; c && c != this; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return;
    try {
        SetActiveControl(control);
    } catch (const EInvalidOperation&) {
        // The VCL refuses a control that cannot take the focus now; the active control stays.
    }
}

Dialog::Dialog(cpp::PluginBase* plugin, TWinControl* parent) : Window(plugin) {
    SetParentWindow(parent ? parent->Handle() : ownerWindow);
}

void Dialog::translate() {
    // The walk covers only what lies inside the dialog, so its own caption is translated here.
    SetCaption(hostText(Caption()));
    Window::translate();
}

DWORD Dialog::WindowStyle() const {
    // With WS_POPUP in place of WS_CHILD, Windows treats the parent handle as the owner: the
    // dialog floats above it and is not clipped to it.
    return (Window::WindowStyle() & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
}

} // namespace vcl

namespace vcl_zk {

namespace {

// Not owned here; while it is null, dialogs neither restore nor store their placement.
ZK_windows_config* theGeometry = nullptr;

Form_placement placementOf(const TCustomForm& form) {
    Form_placement p;
    p.Left = form.Left();
    p.Top = form.Top();
    p.Width = form.Width();
    p.Height = form.Height();
    p.WindowState = form.WindowState();
    p.shown_normally = form.WindowState() == wsNormal;
    // For a maximized form the current bounds are the enlarged ones; these are the bounds it
    // returns to.
    TRect normal = form.RestoredBounds();
    p.normal = Zk_rect{normal.left, normal.top, normal.right, normal.bottom};
    return p;
}

} // namespace

ZK_windows_config* windowsGeometry() {
    return theGeometry;
}

void setWindowsGeometry(ZK_windows_config* geometry) {
    theGeometry = geometry;
}

template <class Plain> void Layer<Plain>::applyDesign() {
    if (UpdateDesign* d = design())
        d->applyToControl(this);
}

template <class Plain> void Layer<Plain>::applyHostColors() {
    applyDesign();
}

template <class Plain> void Layer<Plain>::translateControl(TControl* control) {
    // The localizer runs while the caption still holds its key; the plain lookup then works on
    // whatever text it leaves.
    if (Localizer* l = localizer())
        l->translateControl(control);
    Plain::translateControl(control);
}

template <class Plain> void Layer<Plain>::translateComponent(TComponent* component) {
    if (Localizer* l = localizer())
        l->translateComponent(component);
    Plain::translateComponent(component);
}

// The member templates are defined only in this source file, so other units can link against just
// these instantiations.
template class Layer<vcl::Window>;
template class Layer<vcl::Dialog>;

void Window::AfterConstruction() {
    vcl::Window::AfterConstruction();
    applyDesign();
}

Dialog::~Dialog() {
    // Runs before the base destructors, while the name and bounds can still be read.
    storeGeometry();
}

void Dialog::DoShow() {
    // Repeated at each show, so theme changes and controls added since construction are picked up
    // before the dialog appears.
    applyDesign();
    vcl::Dialog::DoShow();
}

void Dialog::restoreGeometry() {
    if (!theGeometry)
        return;
    ZK_window_config* item = find_window_config(*theGeometry, Name());
    if (!item)
        return;
    // Starts from the present placement, which the stored item then adjusts within the screen's
    // rectangle.
    Form_placement p = placementOf(*this);
    restore_window_geometry(*item, p, Zk_rect{0, 0, Screen->Width(), Screen->Height()});
    SetBounds(p.Left, p.Top, p.Width, p.Height);
    SetWindowState(p.WindowState);
    // Any other Position could make the VCL move the form when it is shown, losing the restored
    // place.
    Position = poDesigned;
}

void Dialog::storeGeometry() {
    if (!theGeometry || Name().empty())
        return;
    store_window_geometry(*theGeometry, Name(), placementOf(*this), UnicodeString());
}

void Dialog::AfterConstruction() {
    vcl::Dialog::AfterConstruction();
    restoreGeometry();
    applyDesign();
}

} // namespace vcl_zk
