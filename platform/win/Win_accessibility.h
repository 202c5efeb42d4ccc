// The screen-reader interface in place of MSAA: COM-style reference-counted interfaces (IUnknown,
// IDispatch, IAccessible, IEnumVARIANT), VARIANT with the types accessibility uses, the roles, states and
// result codes, WM_GETOBJECT, and the window's standard accessible object. A screen reader (a test, or
// the host's `accessible` command) asks a window with AccessibleObjectFromWindow, as on Windows.
#pragma once

#include "platform/win/Win_services.h"

#include <atomic>
#include <cstring>
#include <optional>

using HRESULT = int32_t;
using ULONG = uint32_t;
using LCID = uint32_t;
using DISPID = int32_t;
using VARTYPE = uint16_t;
using BSTR = char16_t*;

#define S_FALSE 1
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define WM_GETOBJECT 0x003D

#define VT_EMPTY 0
#define VT_I4 3
#define VT_BSTR 8
#define VT_DISPATCH 9

#define ROLE_SYSTEM_WINDOW 0x09
#define ROLE_SYSTEM_CLIENT 0x0A
#define ROLE_SYSTEM_MENUPOPUP 0x0B
#define ROLE_SYSTEM_MENUITEM 0x0C
#define ROLE_SYSTEM_DIALOG 0x12
#define ROLE_SYSTEM_SEPARATOR 0x15
#define ROLE_SYSTEM_TABLE 0x18
#define ROLE_SYSTEM_ROW 0x1C
#define ROLE_SYSTEM_CELL 0x1D
#define ROLE_SYSTEM_PAGETAB 0x25
#define ROLE_SYSTEM_PAGETABLIST 0x3C
#define ROLE_SYSTEM_STATICTEXT 0x29
#define ROLE_SYSTEM_TEXT 0x2A
#define ROLE_SYSTEM_PUSHBUTTON 0x2B
#define ROLE_SYSTEM_CHECKBUTTON 0x2C
#define ROLE_SYSTEM_RADIOBUTTON 0x2D
#define ROLE_SYSTEM_COMBOBOX 0x2E
#define ROLE_SYSTEM_SPINBUTTON 0x34
#define ROLE_SYSTEM_LIST 0x21
#define ROLE_SYSTEM_BUTTONMENU 0x39
#define ROLE_SYSTEM_SPLITBUTTON 0x3E

#define STATE_SYSTEM_UNAVAILABLE 0x00000001
#define STATE_SYSTEM_SELECTED 0x00000002
#define STATE_SYSTEM_FOCUSED 0x00000004
#define STATE_SYSTEM_PRESSED 0x00000008
#define STATE_SYSTEM_CHECKED 0x00000010
#define STATE_SYSTEM_MIXED 0x00000020
#define STATE_SYSTEM_DEFAULT 0x00000100
#define STATE_SYSTEM_INVISIBLE 0x00008000
#define STATE_SYSTEM_FOCUSABLE 0x00100000
#define STATE_SYSTEM_SELECTABLE 0x00200000
#define STATE_SYSTEM_HASPOPUP 0x40000000

struct GUID {
    uint32_t Data1;
    uint16_t Data2, Data3;
    uint8_t Data4[8];
    bool operator==(const GUID& other) const { return std::memcmp(this, &other, sizeof(GUID)) == 0; }
};
using IID = GUID;
using REFIID = const IID&;

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IEnumVARIANT{0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IAccessible{
    0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

class IDispatch;

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    union {
        int32_t lVal;
        BSTR bstrVal;
        IDispatch* pdispVal;
    };
    VARIANT() : lVal(0) {}
};

// A system string: counted UTF-16 with a terminating zero; SysFreeString releases it.
WIN_EXPORT BSTR SysAllocString(const char16_t* text);
WIN_EXPORT BSTR SysAllocStringLen(const char16_t* text, UINT length);
WIN_EXPORT void SysFreeString(BSTR text);
WIN_EXPORT UINT SysStringLen(BSTR text);
// Empties a VARIANT, releasing the string or interface it holds.
WIN_EXPORT HRESULT VariantClear(VARIANT* value);

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, char16_t** names, UINT count, LCID locale, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* exception, UINT* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

class IAccessible : public IDispatch {
public:
    virtual HRESULT get_accParent(IDispatch** parent) = 0;
    virtual HRESULT get_accChildCount(LONG* count) = 0;
    virtual HRESULT get_accChild(VARIANT child, IDispatch** object) = 0;
    virtual HRESULT get_accName(VARIANT child, BSTR* name) = 0;
    virtual HRESULT get_accValue(VARIANT child, BSTR* value) = 0;
    virtual HRESULT get_accDescription(VARIANT child, BSTR* description) = 0;
    virtual HRESULT get_accRole(VARIANT child, VARIANT* role) = 0;
    virtual HRESULT get_accState(VARIANT child, VARIANT* state) = 0;
    virtual HRESULT get_accHelp(VARIANT child, BSTR* help) = 0;
    virtual HRESULT get_accHelpTopic(BSTR* helpFile, VARIANT child, LONG* topic) = 0;
    virtual HRESULT get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) = 0;
    virtual HRESULT get_accFocus(VARIANT* child) = 0;
    virtual HRESULT get_accSelection(VARIANT* children) = 0;
    virtual HRESULT get_accDefaultAction(VARIANT child, BSTR* action) = 0;
    virtual HRESULT accSelect(LONG flags, VARIANT child) = 0;
    virtual HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) = 0;
    virtual HRESULT accNavigate(LONG direction, VARIANT start, VARIANT* end) = 0;
    virtual HRESULT accHitTest(LONG left, LONG top, VARIANT* child) = 0;
    virtual HRESULT accDoDefaultAction(VARIANT child) = 0;
    virtual HRESULT put_accName(VARIANT child, BSTR name) = 0;
    virtual HRESULT put_accValue(VARIANT child, BSTR value) = 0;

protected:
    ~IAccessible() = default;
};

class IEnumVARIANT : public IUnknown {
public:
    virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** copy) = 0;

protected:
    ~IEnumVARIANT() = default;
};

// The window's standard accessible object: its caption as name, client (or window) role, its state from
// visibility, enablement and focus, its child windows as children. A button (by what WM_GETDLGCODE
// answers) is a push, check or radio button; a check or radio button tells whether it is checked
// (BM_GETCHECK), a default push button that it is the default. A menu window (class "#32768") is a menu
// popup and its items (class "MenuItem") menu items, checked by BM_GETCHECK and focused while lit
// (BM_GETSTATE answers BST_HOT), or separators (style MFT_SEPARATOR). A tab control (a window that answers
// TCM_GETITEMCOUNT with tabs) is a page tab list whose children are its tabs: named by TCM_GETITEMW, the
// current one (TCM_GETCURSEL) selected, and focused while the control has the focus.
WIN_EXPORT HRESULT CreateStdAccessibleObject(HWND window, LONG objectId, REFIID iid, void** object);
// What a window answers to WM_GETOBJECT: the object handed over as a result (the process is one, so the
// result carries the interface itself, with a reference added).
WIN_EXPORT LRESULT LresultFromObject(REFIID iid, WPARAM wParam, IUnknown* object);
WIN_EXPORT HRESULT ObjectFromLresult(LRESULT result, REFIID iid, WPARAM wParam, void** object);
// Asks the window (WM_GETOBJECT) and falls back on its standard object.
WIN_EXPORT HRESULT AccessibleObjectFromWindow(HWND window, DWORD objectId, REFIID iid, void** object);

namespace win {

// A 32-bit integer VARIANT (a child id, a role or a state).
inline VARIANT variantI4(int32_t value) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// The enumeration of an accessible object's children as the child ids 1 to elementCount(), for an object
// whose children are numbered without gaps; Clone hands the cursor to a copy that copied() makes.
class WIN_EXPORT NumberedChildren : public IEnumVARIANT {
public:
    HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) final;
    HRESULT Skip(ULONG count) final;
    HRESULT Reset() final;
    HRESULT Clone(IEnumVARIANT** copy) final;

protected:
    ~NumberedChildren() = default;
    virtual ULONG elementCount() const = 0;
    // A new object of the same kind over the same elements, holding one reference; null when none can be
    // made.
    virtual NumberedChildren* copied() const = 0;

private:
    ULONG cursor_ = 0;
};

// QueryInterface of an object that is both an accessible object and the enumeration of its children:
// IUnknown, IDispatch and IAccessible give the object, IEnumVARIANT its enumeration, with a reference added.
WIN_EXPORT HRESULT queryAccessible(IAccessible* accessible, IEnumVARIANT* children, REFIID iid,
                                   void** object);

// An accessible object whose children are numbered without gaps and that is their enumeration too: made
// holding one reference, and deleted when the last is released.
class WIN_EXPORT AccessibleObject : public IAccessible, public NumberedChildren {
public:
    HRESULT QueryInterface(REFIID iid, void** object) final;
    ULONG AddRef() final;
    ULONG Release() final;

protected:
    virtual ~AccessibleObject() = default;

private:
    std::atomic<ULONG> references_{1};
};

// Whether the window is a tab control with tabs (it answers TCM_GETITEMCOUNT with a count): its standard
// object is a page tab list.
WIN_EXPORT bool isTabList(HWND window);
// A caption without its accelerator mark ("&Save" reads "Save"; "&&" stays one "&").
WIN_EXPORT std::u16string withoutHotkey(std::u16string_view caption);
// A label's caption as the name of the field it labels: without the accelerator mark and the closing
// colon ("&Name: " reads "Name").
WIN_EXPORT std::u16string labelName(std::u16string_view caption);

// The name annotated for a window, as IAccPropServices::SetHwndPropStr with PROPID_ACC_NAME gives it: read
// over the one its object answers, for a field that no label names (an in-cell editor); an empty name
// takes the annotation back. It goes with the window.
WIN_EXPORT bool setAccessibleName(HWND window, std::u16string_view name);
WIN_EXPORT std::optional<std::u16string> annotatedName(HWND window);

// What a screen reader reads of a window: name, role, state and value, and for each child element (in
// enumeration order) its name, role and state; one line each.
WIN_EXPORT std::vector<std::u16string> readAccessible(HWND window);

} // namespace win
