// What screen readers see of the in-house windows: ZK::Accessible, an accessible object over a window that
// answers for its child elements and leaves the rest to the window's standard object. The grids present
// their cells through it (zk/grid), the message dialog its text.
#pragma once

#include "platform/win/Win_accessibility.h"

#include <atomic>

namespace ZK {

class Accessible : public IAccessible, public IEnumVARIANT {
public:
    explicit Accessible(HWND window = nullptr);
    virtual ~Accessible();
    Accessible(const Accessible&) = delete;
    Accessible& operator=(const Accessible&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, char16_t** names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override;

    HRESULT get_accParent(IDispatch** parent) override;
    HRESULT get_accChildCount(LONG* count) override;
    HRESULT get_accChild(VARIANT child, IDispatch** object) override;
    HRESULT get_accName(VARIANT child, BSTR* name) override;
    HRESULT get_accValue(VARIANT child, BSTR* value) override;
    HRESULT get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT get_accState(VARIANT child, VARIANT* state) override;
    HRESULT get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT get_accHelpTopic(BSTR* helpFile, VARIANT child, LONG* topic) override;
    HRESULT get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT get_accFocus(VARIANT* child) override;
    HRESULT get_accSelection(VARIANT* children) override;
    HRESULT get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT accSelect(LONG flags, VARIANT child) override;
    HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override;
    HRESULT accNavigate(LONG direction, VARIANT start, VARIANT* end) override;
    HRESULT accHitTest(LONG left, LONG top, VARIANT* child) override;
    HRESULT accDoDefaultAction(VARIANT child) override;
    HRESULT put_accName(VARIANT child, BSTR name) override;
    HRESULT put_accValue(VARIANT child, BSTR value) override;

    HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumVARIANT** copy) override;

    // Releases the standard object; for a window, takes that window's standard object for its client area.
    void attach(HWND window);

protected:
    virtual Accessible* clone() = 0;
    virtual LONG childCount() = 0;
    virtual BSTR childName(LONG id) = 0;
    virtual LONG childRole(LONG id) = 0;
    virtual LONG childState(LONG id) = 0;
    virtual LONG selectedChild() = 0;
    // Whether an id names the object (0) or one of its children.
    virtual bool validChild(LONG id);
    // The child id enumerated after the given one; 0 at the end.
    virtual LONG nextChild(LONG after);
    // The id of a VARIANT naming a valid child, else -1.
    LONG childId(const VARIANT& child);

private:
    std::atomic<ULONG> references_{1};
    IAccessible* standard_ = nullptr;
    LONG cursor_ = 0;
};

} // namespace ZK
