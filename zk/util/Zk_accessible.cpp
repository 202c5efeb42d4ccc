/*
 * Answers a screen reader's questions about a window as one object with numbered child elements,
 * and is also the enumerator over those elements. Id 0 means the object itself, 1 up to
 * childCount() its children. A query for a name, a role or a child's state clears its output,
 * checks the id through childId and then asks the virtual methods of the derived class. Parent,
 * shortcut, focus and the object's own state come from the window's standard object, which attach
 * sets and which may be null. Next, Skip and Reset share one position, cursor_.
 */
#include "zk/util/Zk_accessible.h"

namespace ZK {

Accessible::Accessible(HWND window) {
    attach(window);
}

Accessible::~Accessible() {
    attach(nullptr);
}

// Drops the old standard object before asking for a new one. The pointer is nulled in between, so
// without a window, or when no standard object can be made, the forwarding methods find null and
// answer S_FALSE.
void Accessible::attach(HWND window) {
    if (standard_)
        standard_->Release();
    standard_ = nullptr;
    if (window)
        CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible,
                                  reinterpret_cast<void**>(&standard_));
}

HRESULT Accessible::QueryInterface(REFIID iid, void** object) {
    return win::queryAccessible(this, this, iid, object);
}

ULONG Accessible::AddRef() {
    return ++references_;
}

// The count starts at 1 for the creator, so the object must come from new and goes with its last
// reference. The result is kept in a local because the member no longer exists after the delete.
ULONG Accessible::Release() {
    ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}

// The four IDispatch methods offer no type information or late binding; those with a result to
// hand back clear it first, so a caller that ignores the error reads no leftovers.
HRESULT Accessible::GetTypeInfoCount(UINT* count) {
    if (count)
        *count = 0;
    return E_NOTIMPL;
}

HRESULT Accessible::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT Accessible::GetIDsOfNames(REFIID, char16_t**, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT Accessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
    if (result)
        *result = VARIANT();
    return E_NOTIMPL;
}

bool Accessible::validChild(LONG id) {
    return id >= 0 && id <= childCount();
}

// With three children, 0 gives 1, 2 gives 3 and 3 gives 0. Starting from 0 therefore enumerates
// the children without the object itself.
LONG Accessible::nextChild(LONG after) {
    return after < childCount() ? after + 1 : 0;
}

// A VARIANT of another type and an id out of range both give -1, so callers need a single test for
// a negative id.
LONG Accessible::childId(const VARIANT& child) {
    if (child.vt != VT_I4 || !validChild(child.lVal))
        return -1;
    return child.lVal;
}

HRESULT Accessible::get_accParent(IDispatch** parent) {
    if (!parent)
        return E_POINTER;
    *parent = nullptr;
    return standard_ ? standard_->get_accParent(parent) : S_FALSE;
}

HRESULT Accessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
    if (!shortcut)
        return E_POINTER;
    *shortcut = nullptr;
    return standard_ ? standard_->get_accKeyboardShortcut(child, shortcut) : S_FALSE;
}

HRESULT Accessible::get_accChildCount(LONG* count) {
    if (!count)
        return E_POINTER;
    *count = childCount();
    return S_OK;
}

HRESULT Accessible::get_accChild(VARIANT child, IDispatch** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The children are simple elements, with no object of their own.
    return child.vt == VT_I4 && child.lVal <= childCount() ? S_FALSE : E_INVALIDARG;
}

HRESULT Accessible::get_accName(VARIANT child, BSTR* name) {
    if (!name)
        return E_POINTER;
    *name = nullptr;
    LONG id = childId(child);
    if (id < 0)
        return E_INVALIDARG;
    *name = childName(id);
    // A null from childName counts as a failed allocation; a child without a name has to return an
    // empty BSTR instead.
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT Accessible::get_accValue(VARIANT child, BSTR* value) {
    if (value)
        *value = nullptr;
    return childId(child) < 0 ? E_INVALIDARG : E_NOTIMPL;
}

HRESULT Accessible::get_accDescription(VARIANT child, BSTR* description) {
    return get_accValue(child, description);
}

HRESULT Accessible::get_accRole(VARIANT child, VARIANT* role) {
    if (!role)
        return E_POINTER;
    *role = VARIANT();
    LONG id = childId(child);
    if (id < 0)
        return E_INVALIDARG;
    *role = win::variantI4(childRole(id));
    return S_OK;
}

HRESULT Accessible::get_accState(VARIANT child, VARIANT* state) {
    if (!state)
        return E_POINTER;
    *state = VARIANT();
    LONG id = childId(child);
    if (id < 0)
        return E_INVALIDARG;
    // The derived class is asked only for the states of children; the state of the whole object is
    // the window's own.
    if (id == 0)
        return standard_ ? standard_->get_accState(child, state) : S_FALSE;
    *state = win::variantI4(childState(id));
    return S_OK;
}

HRESULT Accessible::get_accHelp(VARIANT, BSTR* help) {
    if (help)
        *help = nullptr;
    return S_FALSE;
}

HRESULT Accessible::get_accHelpTopic(BSTR* helpFile, VARIANT, LONG* topic) {
    if (helpFile)
        *helpFile = nullptr;
    if (topic)
        *topic = 0;
    return S_FALSE;
}

HRESULT Accessible::get_accDefaultAction(VARIANT, BSTR* action) {
    if (action)
        *action = nullptr;
    return S_FALSE;
}

HRESULT Accessible::get_accFocus(VARIANT* child) {
    if (!child)
        return E_POINTER;
    *child = VARIANT();
    if (!standard_)
        return S_FALSE;
    HRESULT result = standard_->get_accFocus(child);
    // The focus inside the window is the object itself to a reader.
    if (child->vt == VT_I4)
        child->lVal = 0;
    return result;
}

HRESULT Accessible::get_accSelection(VARIANT* children) {
    if (!children)
        return E_POINTER;
    *children = win::variantI4(selectedChild());
    return S_OK;
}

HRESULT Accessible::accSelect(LONG, VARIANT) {
    return E_NOTIMPL;
}

HRESULT Accessible::accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT) {
    for (LONG* p : {left, top, width, height})
        if (p)
            *p = 0;
    return E_NOTIMPL;
}

HRESULT Accessible::accNavigate(LONG, VARIANT, VARIANT* end) {
    if (end)
        *end = VARIANT();
    return E_NOTIMPL;
}

HRESULT Accessible::accHitTest(LONG, LONG, VARIANT* child) {
    if (child)
        *child = VARIANT();
    return E_NOTIMPL;
}

HRESULT Accessible::accDoDefaultAction(VARIANT) {
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT Accessible::put_accName(VARIANT, BSTR) {
    return E_NOTIMPL;
}

HRESULT Accessible::put_accValue(VARIANT, BSTR) {
    return DISP_E_MEMBERNOTFOUND;
}

// cursor_ holds the id handed out last, 0 before the first. With three children, Next(2) gives 1
// and 2 with S_OK; a second Next(2) gives 3, sets fetched to 1 and returns S_FALSE.
HRESULT Accessible::Next(ULONG count, VARIANT* items, ULONG* fetched) {
    if (!items)
        return E_INVALIDARG;
    ULONG n = 0;
    while (n < count) {
        LONG id = nextChild(cursor_);
        if (id <= 0)
            break;
        cursor_ = id;
        items[n++] = win::variantI4(id);
    }
    if (fetched)
        *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT Accessible::Skip(ULONG count) {
    for (ULONG i = 0; i < count; ++i) {
        LONG id = nextChild(cursor_);
        if (id <= 0)
            return S_FALSE;
        cursor_ = id;
    }
    return nextChild(cursor_) <= 0 ? S_FALSE : S_OK;
}

HRESULT Accessible::Reset() {
    cursor_ = 0;
    return S_OK;
}

HRESULT Accessible::Clone(IEnumVARIANT** copy) {
    if (!copy)
        return E_POINTER;
    Accessible* twin = clone();
    *copy = twin;
    if (!twin)
        return E_OUTOFMEMORY;
    // The copy goes on from the same position; from here on the two cursors move independently.
    twin->cursor_ = cursor_;
    return S_OK;
}

} // namespace ZK
