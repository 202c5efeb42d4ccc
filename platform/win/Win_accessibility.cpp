/*
 * Answers accessibility clients, such as screen readers, with the name, role, state and children
 * of windows. A request enters at AccessibleObjectFromWindow, which sends the window WM_GETOBJECT:
 * a positive answer is an interface pointer that ObjectFromLresult redeems, otherwise
 * CreateStdAccessibleObject makes a standard object. That object keeps the handle and object id
 * and reads the window afresh at each call, so its answers follow the window. Child ids count from
 * 1 in the same order that NumberedChildren enumerates. Strings travel as BSTRs the receiver must
 * free, and readAccessible walks an object as a client would, returning text lines.
 */
#include "platform/win/Win_accessibility.h"

#include "platform/win/Win_controls.h"
#include "platform/win/Win_state.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>
#include <string_view>

// The block holds a four-byte length, the characters and a terminator: three characters take 4 + 8
// = 12 bytes and store the length 6. The pointer returned lies past the length, so the string must
// be freed with SysFreeString. A null text gives a string of zeros to be filled in later.
BSTR SysAllocStringLen(const char16_t* text, UINT length) {
    // The length (in bytes) sits before the characters, as Windows keeps it.
    auto* block = static_cast<uint32_t*>(
        ::operator new(sizeof(uint32_t) + (length + 1) * sizeof(char16_t), std::nothrow));
    // Running out of memory answers null instead of throwing; the get_acc methods turn that into
    // E_OUTOFMEMORY.
    if (!block)
        return nullptr;
    block[0] = length * sizeof(char16_t);
    auto* chars = reinterpret_cast<char16_t*>(block + 1);
    if (text)
        std::memcpy(chars, text, length * sizeof(char16_t));
    else
        std::memset(chars, 0, length * sizeof(char16_t));
    // The terminator is not counted in the stored length.
    chars[length] = 0;
    return chars;
}

// Null stays null, while an empty text gives a real BSTR of length 0. Callers that pass a non-null
// text can therefore take a null result as lack of memory.
BSTR SysAllocString(const char16_t* text) {
    if (!text)
        return nullptr;
    UINT length = 0;
    while (text[length])
        ++length;
    return SysAllocStringLen(text, length);
}

// Steps back over the length to the start of the block that was allocated. Null is ignored, so
// callers need not test for it.
void SysFreeString(BSTR text) {
    if (text)
        ::operator delete(reinterpret_cast<uint32_t*>(text) - 1);
}

// Reads the stored length instead of looking for the terminator, so zeros inside the text are
// counted. Null has length 0.
UINT SysStringLen(BSTR text) {
    return text ? reinterpret_cast<uint32_t*>(text)[-1] / sizeof(char16_t) : 0;
}

// Gives up what the variant owns, a string or a reference to an object; numbers own nothing.
HRESULT VariantClear(VARIANT* value) {
    if (!value)
        return E_INVALIDARG;
    if (value->vt == VT_BSTR)
        SysFreeString(value->bstrVal);
    else if (value->vt == VT_DISPATCH && value->pdispVal)
        value->pdispVal->Release();
    // Marking the variant empty makes a second clear harmless, as it no longer names the freed
    // string or object.
    value->vt = VT_EMPTY;
    value->lVal = 0;
    return S_OK;
}

namespace {

// The window's stored text, as the system reads it without asking the window (InternalGetWindowText).
std::u16string caption(HWND window) {
    return win::windowInfo(window).caption;
}

// Asks the window itself by message. A null window gives 0, which has none of the flags the
// callers test.
UINT dialogCode(HWND window) {
    return window ? UINT(SendMessageW(window, WM_GETDLGCODE, 0, 0)) : 0;
}

// Null is allowed and is of no class; fieldLabel depends on this when it finds no shown sibling.
bool isClass(HWND window, std::u16string_view name) {
    return window && win::windowInfo(window).className == name;
}

// The system's own control classes that hold a value: their text is the value, and their name is the
// label before them.
bool isField(HWND window) {
    return isClass(window, u"Edit") || isClass(window, u"ComboBox");
}

// The name of a field, as the system takes it: the text of the static label that comes just before it
// among its shown siblings in the order of creation (children are listed topmost first, so the one made
// before is the next below it), without the accelerator mark and the closing colon.
std::u16string fieldLabel(HWND field) {
    HWND before = GetWindow(field, GW_HWNDNEXT);
    while (before && !IsWindowVisible(before))
        before = GetWindow(before, GW_HWNDNEXT);
    // Just the nearest shown sibling counts. With a button between the label and the field, the
    // field has no name, even if a label stands further on.
    if (!isClass(before, u"Static"))
        return {};
    // A label "&Name:" gives the name "Name".
    return win::labelName(caption(before));
}

// Whether the window reads as a button: it tells the dialog manager it is one.
bool isButtonWindow(HWND window) {
    return dialogCode(window) & (DLGC_BUTTON | DLGC_RADIOBUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
}

// The name the system reads of a window: a field's label, a button's caption without the accelerator
// mark (the mark is drawn as an underline, not spoken), else its text.
std::u16string windowName(HWND window) {
    // The order matters: a name given through setAccessibleName wins over whatever the window's
    // class or text would give.
    if (std::optional<std::u16string> annotated = win::annotatedName(window))
        return *annotated;
    if (isField(window))
        return fieldLabel(window);
    if (isButtonWindow(window))
        return win::withoutHotkey(caption(window));
    return caption(window);
}

std::vector<HWND> childWindows(HWND window) {
    std::vector<HWND> list;
    // The list runs from the topmost child down, and a child id is a place in it, counted from 1.
    // When children are made, destroyed or restacked, the same id can mean another window.
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        list.push_back(c);
    return list;
}

// The role the system gives a window of one of its own classes (a menu window or a menu item, an edit, a
// static text, a combo box); 0 for any other window.
int32_t classRole(HWND window) {
    if (!window)
        return 0;
    // Asked once: the window's description is copied whole.
    const std::u16string name = win::windowInfo(window).className;
    if (name == u"#32768")
        return ROLE_SYSTEM_MENUPOPUP;
    // The style of a menu item's window carries its menu type flags, which tell a separator from a
    // command.
    if (name == u"MenuItem")
        return (GetWindowLongPtrW(window, GWL_STYLE) & LONG_PTR(MFT_SEPARATOR)) ? ROLE_SYSTEM_SEPARATOR
                                                                                : ROLE_SYSTEM_MENUITEM;
    if (name == u"Edit")
        return ROLE_SYSTEM_TEXT;
    if (name == u"Static")
        return ROLE_SYSTEM_STATICTEXT;
    if (name == u"ComboBox")
        return ROLE_SYSTEM_COMBOBOX;
    return 0;
}

// The standard object of a window: what the system answers for a window that has no object of its own.
class StdAccessible : public win::AccessibleObject {
public:
    StdAccessible(HWND window, LONG objectId) : window_(window), objectId_(objectId) {}

    // IAccessible includes IDispatch, but calling by name or number is not offered here. The
    // outputs are still set, so that a caller who ignores the result reads no garbage.
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count)
            *count = 0;
        return E_NOTIMPL;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, char16_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT get_accParent(IDispatch** parent) override {
        if (!parent)
            return E_POINTER;
        *parent = nullptr;
        // A window without a parent answers S_FALSE and null, which is not an error.
        HWND up = GetParent(window_);
        if (!up)
            return S_FALSE;
        return CreateStdAccessibleObject(up, OBJID_CLIENT, IID_IDispatch, reinterpret_cast<void**>(parent));
    }
    HRESULT get_accChildCount(LONG* count) override {
        // elementCount is virtual, so a tab control counts its tabs here, and the count agrees
        // with what the enumeration hands out.
        if (!count)
            return E_POINTER;
        *count = LONG(elementCount());
        return S_OK;
    }
    HRESULT get_accChild(VARIANT child, IDispatch** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // CHILDID_SELF is not a child, so it ends in E_INVALIDARG like an id past the last child.
        HWND c = childWindow(child);
        if (!c)
            return E_INVALIDARG;
        // The child is asked by message first, so one with an object of its own answers with that
        // object.
        return AccessibleObjectFromWindow(c, DWORD(OBJID_CLIENT), IID_IDispatch,
                                          reinterpret_cast<void**>(object));
    }
    HRESULT get_accName(VARIANT child, BSTR* name) override {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        if (!isSelf(child))
            return childText(child, name);
        *name = SysAllocString(windowName(window_).c_str());
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_accValue(VARIANT child, BSTR* value) override {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        // A value is given for the field's own object. A field asked about through its parent by
        // child id has none here; its own object must be fetched for that.
        if (isSelf(child) && isField(window_)) {
            *value = SysAllocString(caption(window_).c_str());
            return *value ? S_OK : E_OUTOFMEMORY;
        }
        // S_FALSE says that the element exists but has no value; E_INVALIDARG says that the id
        // names nothing.
        return isSelf(child) || childWindow(child) ? S_FALSE : E_INVALIDARG;
    }
    HRESULT get_accDescription(VARIANT child, BSTR* description) override {
        if (description)
            *description = nullptr;
        return isSelf(child) || childWindow(child) ? S_FALSE : E_INVALIDARG;
    }
    HRESULT get_accRole(VARIANT child, VARIANT* role) override {
        if (!role)
            return E_POINTER;
        if (!isSelf(child) && !childWindow(child))
            return E_INVALIDARG;
        // This is where the object id makes a difference: the same handle can stand for the whole
        // window or for its client area.
        if (isSelf(child) && objectId_ == OBJID_WINDOW) {
            *role = win::variantI4(ROLE_SYSTEM_WINDOW);
            return S_OK;
        }
        HWND w = isSelf(child) ? window_ : childWindow(child);
        // The class decides before the dialog code is asked; 0 means that the class settles
        // nothing.
        if (int32_t byClass = classRole(w)) {
            *role = win::variantI4(byClass);
            return S_OK;
        }
        // The more specific flags are tested first, because a button may set DLGC_BUTTON beside
        // them. DLGC_BUTTON with DLGC_DEFPUSHBUTTON is a push button; testing DLGC_BUTTON first
        // would call it a check box.
        UINT code = dialogCode(w);
        *role = win::variantI4(code & DLGC_RADIOBUTTON                              ? ROLE_SYSTEM_RADIOBUTTON
                               : code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON) ? ROLE_SYSTEM_PUSHBUTTON
                               : code & DLGC_BUTTON                                 ? ROLE_SYSTEM_CHECKBUTTON
                                                                                    : ROLE_SYSTEM_CLIENT);
        return S_OK;
    }
    HRESULT get_accState(VARIANT child, VARIANT* state) override {
        if (!state)
            return E_POINTER;
        HWND w = isSelf(child) ? window_ : childWindow(child);
        if (!w)
            return E_INVALIDARG;
        int32_t bits = STATE_SYSTEM_FOCUSABLE;
        if (!IsWindowVisible(w))
            bits |= STATE_SYSTEM_INVISIBLE;
        if (!IsWindowEnabled(w))
            bits |= STATE_SYSTEM_UNAVAILABLE;
        if (GetFocus() == w)
            bits |= STATE_SYSTEM_FOCUSED;
        UINT code = dialogCode(w);
        // Menu items are recognised by class, and their check mark and highlight are asked with
        // the button messages. The dialog code plays no part for them.
        if (classRole(w) == ROLE_SYSTEM_MENUITEM) {
            // The menu window keeps the keyboard; the item it lights is the focus a reader follows.
            if (SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED)
                bits |= STATE_SYSTEM_CHECKED;
            if (SendMessageW(w, BM_GETSTATE, 0, 0) & BST_HOT)
                bits |= STATE_SYSTEM_FOCUSED;
        } else if (code & DLGC_DEFPUSHBUTTON)
            bits |= STATE_SYSTEM_DEFAULT;
        else if (code & (DLGC_BUTTON | DLGC_RADIOBUTTON) && !(code & DLGC_UNDEFPUSHBUTTON)) {
            // Reached by buttons with neither push button flag, that is check boxes and radio
            // buttons. An unchecked one adds no bit.
            LRESULT check = SendMessageW(w, BM_GETCHECK, 0, 0);
            bits |= check == BST_CHECKED         ? STATE_SYSTEM_CHECKED
                    : check == BST_INDETERMINATE ? STATE_SYSTEM_MIXED
                                                 : 0;
        }
        *state = win::variantI4(bits);
        return S_OK;
    }
    // Help, help topic, shortcut, selection and default action have nothing to report: the output
    // is cleared and S_FALSE returned, so callers find null or an empty variant.
    HRESULT get_accHelp(VARIANT, BSTR* help) override {
        if (help)
            *help = nullptr;
        return S_FALSE;
    }
    HRESULT get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
        if (file)
            *file = nullptr;
        if (topic)
            *topic = 0;
        return S_FALSE;
    }
    HRESULT get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
        if (shortcut)
            *shortcut = nullptr;
        return S_FALSE;
    }
    HRESULT get_accFocus(VARIANT* child) override {
        if (!child)
            return E_POINTER;
        *child = VARIANT();
        HWND focus = GetFocus();
        // When the window itself has the focus, the answer is the number CHILDID_SELF, not an
        // object.
        if (focus == window_) {
            *child = win::variantI4(CHILDID_SELF);
            return S_OK;
        }
        // IsChild accepts descendants at any depth, so the object returned may be that of a
        // grandchild, which has no child id here.
        if (!focus || !IsChild(window_, focus))
            return S_FALSE;
        IDispatch* object = nullptr;
        if (FAILED(AccessibleObjectFromWindow(focus, DWORD(OBJID_CLIENT), IID_IDispatch,
                                              reinterpret_cast<void**>(&object))))
            return S_FALSE;
        // The variant takes over the reference obtained above; the caller gives it up with
        // VariantClear.
        child->vt = VT_DISPATCH;
        child->pdispVal = object;
        return S_OK;
    }
    HRESULT get_accSelection(VARIANT* children) override {
        if (children)
            *children = VARIANT();
        return S_FALSE;
    }
    HRESULT get_accDefaultAction(VARIANT, BSTR* action) override {
        if (action)
            *action = nullptr;
        return S_FALSE;
    }
    HRESULT accSelect(LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        HWND w = isSelf(child) ? window_ : childWindow(child);
        if (!w || !left || !top || !width || !height)
            return E_INVALIDARG;
        // Right and bottom lie just outside the window, so a window from 10 to 110 is 100 wide.
        RECT r{};
        GetWindowRect(w, &r);
        *left = r.left;
        *top = r.top;
        *width = r.right - r.left;
        *height = r.bottom - r.top;
        return S_OK;
    }
    HRESULT accNavigate(LONG, VARIANT, VARIANT* end) override {
        if (end)
            *end = VARIANT();
        return E_NOTIMPL;
    }
    HRESULT accHitTest(LONG, LONG, VARIANT* child) override {
        if (child)
            *child = VARIANT();
        return E_NOTIMPL;
    }
    HRESULT accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

protected:
    // The elements the enumeration walks: the child windows, or the elements a subclass reads.
    ULONG elementCount() const override { return ULONG(childWindows(window_).size()); }
    // Makes an object of the same kind for the same window; Clone then sets its position.
    StdAccessible* copied() const override { return new (std::nothrow) StdAccessible(window_, objectId_); }
    // The type must be VT_I4 too: an empty variant does not mean the object itself.
    static bool isSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }
    // Id 1 is the topmost child. The list is read anew at each call, so an id that has become too
    // large gives null instead of a stale window.
    HWND childWindow(const VARIANT& child) const {
        if (child.vt != VT_I4 || child.lVal < 1)
            return nullptr;
        std::vector<HWND> list = childWindows(window_);
        return size_t(child.lVal) <= list.size() ? list[size_t(child.lVal) - 1] : nullptr;
    }
    // Names the child by the same rules as a window's own object would, without asking the child
    // for its object.
    HRESULT childText(const VARIANT& child, BSTR* name) const {
        HWND c = childWindow(child);
        if (!c)
            return E_INVALIDARG;
        *name = SysAllocString(windowName(c).c_str());
        return *name ? S_OK : E_OUTOFMEMORY;
    }

    HWND window_;
    LONG objectId_;
};

// A tab control's object, as the system's proxy for tab controls answers: a page tab list whose children
// are its tabs, not its child windows.
class TabAccessible final : public StdAccessible {
public:
    using StdAccessible::StdAccessible;

    // S_FALSE with a null object tells the caller to go on asking this object about the tab by its
    // id.
    HRESULT get_accChild(VARIANT child, IDispatch** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // The tabs are simple elements.
        return tab(child) >= 0 ? S_FALSE : E_INVALIDARG;
    }
    HRESULT get_accName(VARIANT child, BSTR* name) override {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        // The control itself is named like any other window.
        if (isSelf(child))
            return StdAccessible::get_accName(child, name);
        int at = tab(child);
        if (at < 0)
            return E_INVALIDARG;
        // The control copies the text into this buffer, at most 256 characters with the
        // terminator. As it starts zeroed, a control that writes nothing gives an empty name.
        char16_t text[256] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = int(std::size(text));
        SendMessageW(window_, TCM_GETITEMW, WPARAM(at), LPARAM(&item));
        *name = SysAllocString(text);
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_accValue(VARIANT child, BSTR* value) override {
        if (value)
            *value = nullptr;
        // A valid element has no value; an id beyond the tabs is an error.
        return isSelf(child) || tab(child) >= 0 ? S_FALSE : E_INVALIDARG;
    }
    HRESULT get_accRole(VARIANT child, VARIANT* role) override {
        if (!role)
            return E_POINTER;
        if (isSelf(child))
            *role = win::variantI4(ROLE_SYSTEM_PAGETABLIST);
        else if (tab(child) >= 0)
            *role = win::variantI4(ROLE_SYSTEM_PAGETAB);
        else
            return E_INVALIDARG;
        return S_OK;
    }
    HRESULT get_accState(VARIANT child, VARIANT* state) override {
        if (!state)
            return E_POINTER;
        if (isSelf(child))
            return StdAccessible::get_accState(child, state);
        int at = tab(child);
        if (at < 0)
            return E_INVALIDARG;
        int32_t bits = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
        // The control holds the keyboard focus for its tabs, so focus is reported on the selected
        // tab, and just while the control has it.
        if (at == int(SendMessageW(window_, TCM_GETCURSEL, 0, 0))) {
            bits |= STATE_SYSTEM_SELECTED;
            if (GetFocus() == window_)
                bits |= STATE_SYSTEM_FOCUSED;
        }
        *state = win::variantI4(bits);
        return S_OK;
    }

protected:
    // Replaces the count of child windows, so the enumeration and get_accChildCount both walk the
    // tabs.
    ULONG elementCount() const override { return ULONG(tabCount()); }
    StdAccessible* copied() const override { return new (std::nothrow) TabAccessible(window_, objectId_); }

private:
    LONG tabCount() const {
        // A negative answer is raised to 0; converted to ULONG by elementCount it would become a
        // huge count.
        return LONG(std::max<LRESULT>(0, SendMessageW(window_, TCM_GETITEMCOUNT, 0, 0)));
    }
    // The tab (from 0) a child id names; -1 when none.
    int tab(const VARIANT& child) const {
        // With three tabs, id 3 gives tab 2, while id 4 and CHILDID_SELF give -1.
        return child.vt == VT_I4 && child.lVal >= 1 && child.lVal <= tabCount() ? int(child.lVal - 1) : -1;
    }
};

} // namespace

HRESULT CreateStdAccessibleObject(HWND window, LONG objectId, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Checked before isTabList, which sends the window a message.
    if (!IsWindow(window))
        return E_INVALIDARG;
    StdAccessible* standard = nullptr;
    // The tabs belong to the client area. Any other object id of a tab control gets the plain
    // standard object.
    if (objectId == OBJID_CLIENT && win::isTabList(window))
        standard = new (std::nothrow) TabAccessible(window, objectId);
    else
        standard = new (std::nothrow) StdAccessible(window, objectId);
    if (!standard)
        return E_OUTOFMEMORY;
    // A new object starts with one reference. QueryInterface adds the caller's and Release drops
    // the first, so the caller ends up as sole owner. If the interface is not supported, Release
    // deletes the object and the output stays null.
    HRESULT result = standard->QueryInterface(iid, object);
    standard->Release();
    return result;
}

// Turns the interface pointer itself into the answer to WM_GETOBJECT, together with the reference
// QueryInterface added. It means something just within the same address space, and must be
// redeemed once by ObjectFromLresult, or the reference is never given up.
LRESULT LresultFromObject(REFIID iid, WPARAM, IUnknown* object) {
    if (!object)
        return LRESULT(E_INVALIDARG);
    void* answer = nullptr;
    if (FAILED(object->QueryInterface(iid, &answer)))
        return LRESULT(E_NOINTERFACE);
    return LRESULT(answer);
}

HRESULT ObjectFromLresult(LRESULT result, REFIID iid, WPARAM, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Zero means that the window offered no object, and a negative number is an error code.
    if (result <= 0)
        return E_INVALIDARG;
    // The result holds a reference of its own, which the caller's interface takes over.
    auto* unknown = reinterpret_cast<IUnknown*>(result);
    HRESULT hr = unknown->QueryInterface(iid, object);
    // Released even when the interface is refused, so a result must not be redeemed twice.
    unknown->Release();
    return hr;
}

HRESULT AccessibleObjectFromWindow(HWND window, DWORD objectId, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsWindow(window))
        return E_INVALIDARG;
    // The cast keeps the sign: OBJID_CLIENT is -4, and as a DWORD it would reach the window as
    // 4294967292, which a comparison with OBJID_CLIENT would miss.
    LRESULT answer = SendMessageW(window, WM_GETOBJECT, 0, LPARAM(int32_t(objectId)));
    if (answer > 0)
        return ObjectFromLresult(answer, iid, 0, object);
    // Windows that answer zero or an error are served by the standard object.
    return CreateStdAccessibleObject(window, LONG(objectId), iid, object);
}

namespace win {

HRESULT NumberedChildren::Next(ULONG count, VARIANT* items, ULONG* fetched) {
    if (!items)
        return E_INVALIDARG;
    ULONG total = elementCount(), n = 0;
    // The cursor counts the ids already handed out, so raising it first makes the first id 1. With
    // 3 elements, the cursor at 2 and 5 asked for, this gives id 3 alone and the result is
    // S_FALSE.
    while (n < count && cursor_ < total)
        items[n++] = variantI4(int32_t(++cursor_));
    if (fetched)
        *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT NumberedChildren::Skip(ULONG count) {
    ULONG total = elementCount();
    cursor_ = std::min(total, cursor_ + count);
    return cursor_ == total ? S_FALSE : S_OK;
}

HRESULT NumberedChildren::Reset() {
    cursor_ = 0;
    return S_OK;
}

HRESULT NumberedChildren::Clone(IEnumVARIANT** copy) {
    if (!copy)
        return E_POINTER;
    // copied is virtual, so the copy is of the same kind; the position is carried over separately
    // below.
    NumberedChildren* c = copied();
    *copy = c;
    if (!c)
        return E_OUTOFMEMORY;
    c->cursor_ = cursor_;
    return S_OK;
}

// Both pointers belong to one object, so the reference added through accessible covers either
// interface. IUnknown is answered with the same pointer each time, since COM clients compare it to
// tell whether two interfaces are one object.
HRESULT queryAccessible(IAccessible* accessible, IEnumVARIANT* children, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible)
        *object = accessible;
    else if (iid == IID_IEnumVARIANT)
        *object = children;
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    accessible->AddRef();
    return S_OK;
}

HRESULT AccessibleObject::QueryInterface(REFIID iid, void** object) {
    // The same object is passed twice, converted once to each of its two interfaces.
    return queryAccessible(this, this, iid, object);
}

ULONG AccessibleObject::AddRef() {
    return ++references_;
}

ULONG AccessibleObject::Release() {
    // The count is kept in a local, because the member is gone after the delete.
    ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

namespace {

// Gives a word for the roles listed and the plain number for others. "none" means that the object
// supplied no numeric role.
std::u16string roleName(const VARIANT& role) {
    if (role.vt != VT_I4)
        return u"none";
    switch (role.lVal) {
    case ROLE_SYSTEM_WINDOW:
        return u"window";
    case ROLE_SYSTEM_CLIENT:
        return u"client";
    case ROLE_SYSTEM_MENUPOPUP:
        return u"menu";
    case ROLE_SYSTEM_MENUITEM:
        return u"menu item";
    case ROLE_SYSTEM_SEPARATOR:
        return u"separator";
    case ROLE_SYSTEM_PAGETABLIST:
        return u"page tab list";
    case ROLE_SYSTEM_PAGETAB:
        return u"page tab";
    case ROLE_SYSTEM_DIALOG:
        return u"dialog";
    case ROLE_SYSTEM_TABLE:
        return u"table";
    case ROLE_SYSTEM_ROW:
        return u"row";
    case ROLE_SYSTEM_CELL:
        return u"cell";
    case ROLE_SYSTEM_STATICTEXT:
        return u"static text";
    case ROLE_SYSTEM_TEXT:
        return u"text";
    case ROLE_SYSTEM_PUSHBUTTON:
        return u"push button";
    case ROLE_SYSTEM_CHECKBUTTON:
        return u"check box";
    case ROLE_SYSTEM_RADIOBUTTON:
        return u"radio button";
    case ROLE_SYSTEM_COMBOBOX:
        return u"combo box";
    case ROLE_SYSTEM_SPINBUTTON:
        return u"spin button";
    case ROLE_SYSTEM_LIST:
        return u"list";
    case ROLE_SYSTEM_BUTTONMENU:
        return u"button menu";
    case ROLE_SYSTEM_SPLITBUTTON:
        return u"split button";
    default:
        return fromUtf8(std::to_string(role.lVal));
    }
}

// Joins the words of all set bits in the order of the table: focusable and focused together give
// "focused focusable". Bits outside the table are left out, and "normal" means that no listed bit
// is set.
std::u16string stateText(const VARIANT& state) {
    if (state.vt != VT_I4)
        return u"none";
    static const std::pair<int32_t, const char16_t*> names[] = {
        {STATE_SYSTEM_UNAVAILABLE, u"unavailable"}, {STATE_SYSTEM_SELECTED, u"selected"},
        {STATE_SYSTEM_FOCUSED, u"focused"},         {STATE_SYSTEM_PRESSED, u"pressed"},
        {STATE_SYSTEM_CHECKED, u"checked"},         {STATE_SYSTEM_MIXED, u"mixed"},
        {STATE_SYSTEM_DEFAULT, u"default"},         {STATE_SYSTEM_INVISIBLE, u"invisible"},
        {STATE_SYSTEM_FOCUSABLE, u"focusable"},     {STATE_SYSTEM_SELECTABLE, u"selectable"},
        {STATE_SYSTEM_HASPOPUP, u"has popup"}};
    std::u16string text;
    for (auto [bit, name] : names)
        if (state.lVal & bit)
            text += (text.empty() ? u"" : u" ") + std::u16string(name);
    return text.empty() ? u"normal" : text;
}

// Takes over the string: copies it by its stored length, then frees it. Null gives an empty text.
std::u16string take(BSTR text) {
    std::u16string copy = text ? std::u16string(text, SysStringLen(text)) : std::u16string();
    SysFreeString(text);
    return copy;
}

// One element: name, role and state (and value when it has one), as a reader speaks them.
std::u16string describe(IAccessible* object, VARIANT child, bool withValue) {
    // Everything starts empty because the results of the calls for name, role and state are not
    // tested. A call that sets nothing then reads as an empty name or "none".
    BSTR name = nullptr, value = nullptr;
    VARIANT role, state;
    object->get_accName(child, &name);
    object->get_accRole(child, &role);
    object->get_accState(child, &state);
    std::u16string line = u"\"" + take(name) + u"\" " + roleName(role) + u", " + stateText(state);
    // S_FALSE counts as success in COM but means no value, so the test is for S_OK exactly. A full
    // line reads: "Colour" text, focusable, value "red".
    if (withValue && object->get_accValue(child, &value) == S_OK)
        line += u", value \"" + take(value) + u"\"";
    else
        SysFreeString(value);
    return line;
}

} // namespace

bool setAccessibleName(HWND window, std::u16string_view name) {
    detail::Window* w = detail::find(window);
    if (!w)
        return false;
    // An empty name removes the annotation, so that windowName goes back to the label or text.
    w->accessibleName = name.empty() ? std::nullopt : std::optional<std::u16string>(name);
    return true;
}

// An unknown window and one without an annotation give the same answer, no name.
std::optional<std::u16string> annotatedName(HWND window) {
    const detail::Window* w = detail::find(window);
    return w ? w->accessibleName : std::nullopt;
}

// Decides by the answer to a tab message, not by class name. A tab control without tabs is not a
// tab list here and gets the standard object.
bool isTabList(HWND window) {
    return SendMessageW(window, TCM_GETITEMCOUNT, 0, 0) > 0;
}

std::u16string withoutHotkey(std::u16string_view caption) {
    std::u16string text;
    for (size_t i = 0; i < caption.size(); ++i) {
        // A mark is dropped and the character after it kept as it is: "Save && E&xit" becomes
        // "Save & Exit". A mark at the very end has nothing to underline and stays.
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        text.push_back(caption[i]);
    }
    return text;
}

std::u16string labelName(std::u16string_view caption) {
    std::u16string text = withoutHotkey(caption);
    // Colons and spaces are stripped in any mixture, but just at the end: "Size : " becomes
    // "Size".
    while (!text.empty() && (text.back() == u':' || text.back() == u' '))
        text.pop_back();
    return text;
}

std::vector<std::u16string> readAccessible(HWND window) {
    std::vector<std::u16string> lines;
    IAccessible* object = nullptr;
    // A window that cannot be read gives an empty list.
    if (FAILED(AccessibleObjectFromWindow(window, DWORD(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object))))
        return lines;
    lines.push_back(describe(object, variantI4(CHILDID_SELF), true));
    IEnumVARIANT* children = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&children)))) {
        // The position belongs to the object, and a window may hand out one that was enumerated
        // before, so the walk must start from the beginning.
        children->Reset();
        VARIANT item;
        ULONG fetched = 0;
        while (children->Next(1, &item, &fetched) == S_OK && fetched == 1) {
            // A child handed out as an object has no number to print. It is still described by
            // asking the parent object with that same variant.
            std::u16string id = item.vt == VT_I4 ? fromUtf8(std::to_string(item.lVal)) : u"?";
            lines.push_back(id + u": " + describe(object, item, false));
            // An item may hold a reference to an object, which must be given up before the next
            // one overwrites it.
            VariantClear(&item);
        }
        // The enumeration interface came with a reference of its own, besides the one released
        // below.
        children->Release();
    }
    object->Release();
    return lines;
}

} // namespace win
