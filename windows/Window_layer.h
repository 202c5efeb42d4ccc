// The base classes of the plug-in's windows. The plain layer (vcl::) knows Pelorin: dialogs owned by its
// main window, its interface colour, texts translated through its get_text. The maker's layer (vcl_zk::)
// adds the design object, the translator of the component packs' texts, and a dialog position and size
// kept in the settings under the form's name.
#pragma once

#include "platform/vcl/Forms.h"

class ZK_windows_config;

namespace cpp {
class PluginBase;
}

namespace vcl {

class Frame : public TForm {
public:
    Frame() : TForm(nullptr) {}
    virtual void applyDesign() {}
    VCL_CLASS_INFO(Frame, TForm)
};

class Window : public Frame {
public:
    explicit Window(cpp::PluginBase* plugin);
    ~Window() override;
    virtual void applyHostColors();
    // Translates the form's texts: each control depth first, then the components each container owns.
    virtual void translate();
    virtual void translateControl(TControl* control);
    virtual void translateComponent(TComponent* component);
    // Makes the control active only when it and every parent up to the form are visible and enabled.
    void focusControl(TWinControl* control);

    HWND ownerWindow = nullptr;
    int32_t pluginId = 0;
    cpp::PluginBase* plugin = nullptr;
    VCL_CLASS_INFO(Window, Frame)

protected:
    // Pelorin's text for a non-empty text; an empty one stays empty without asking.
    UnicodeString hostText(const UnicodeString& key) const;
    // The window is listed with the plug-in's shown windows while it is shown.
    void DoShow() override;
    void DoHide() override;

private:
    void listAsShown(bool shown);
    bool listed_ = false; // in the plug-in's shown windows
    void translateChildren(TWinControl* container);
};

class Dialog : public Window {
public:
    // Owned by the parent control's window, or by Pelorin's main window when there is none.
    Dialog(cpp::PluginBase* plugin, TWinControl* parent);
    // The form's own caption first (also when empty), then the walk.
    void translate() override;
    VCL_CLASS_INFO(Dialog, Window)

protected:
    // A top-level window owned by its parent window, never a child window.
    DWORD WindowStyle() const override;
};

} // namespace vcl

namespace vcl_zk {

// What the maker's layer adds to a plain window or dialog alike: the design object's look in place of
// Pelorin's plain colour, and the component packs' texts given to the translator before Pelorin's.
template <class Plain> class Layer : public Plain {
public:
    using Plain::Plain;
    void applyDesign() override;
    void applyHostColors() override;
    void translateControl(TControl* control) override;
    void translateComponent(TComponent* component) override;
};

extern template class Layer<vcl::Window>;
extern template class Layer<vcl::Dialog>;

class Window : public Layer<vcl::Window> {
public:
    using Layer::Layer;
    void AfterConstruction() override;
    VCL_CLASS_INFO(Window, vcl::Window)
};

class Dialog : public Layer<vcl::Dialog> {
public:
    using Layer::Layer;
    ~Dialog() override;
    // The placement stored under the form's name, keeping 100 pixels on the desktop.
    virtual void restoreGeometry();
    // Stores the placement (normal rectangle, state 2 when maximised) under the form's name.
    virtual void storeGeometry();
    void AfterConstruction() override;
    VCL_CLASS_INFO(Dialog, vcl::Dialog)

protected:
    // A dialog made once and shown again takes the colours of the theme it is shown in.
    void DoShow() override;
};

// The settings' window geometry collection while the settings exist; null otherwise.
ZK_windows_config* windowsGeometry();
void setWindowsGeometry(ZK_windows_config* geometry);

} // namespace vcl_zk
