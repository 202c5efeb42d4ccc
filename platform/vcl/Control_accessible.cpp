/*
 * Gives screen readers an accessible object for a control's window. Each object keeps just the
 * window handle and the system's standard object for that window; the control is looked up afresh
 * when it is needed, and the standard object fills in for it. Children are numbered from 1 by
 * their place in elements(), which is worked out anew each time. askChild sends a question about a
 * child window to that window's own object, and one about a windowless control to the control
 * itself. create is the way in, and returns null for tab lists or when no object can be made.
 */
#include "platform/vcl/Control_accessible.h"

#include "platform/vcl/Controls.h"

#include <new>
#include <optional>
#include <variant>

namespace vcl_accessible {

namespace {

// One child element: a child window, or a control without a window.
using Element = std::variant<HWND, const TControl*>;

// The caller owns the string and frees it with SysFreeString. An empty text still gives a string,
// so null means that memory ran out.
BSTR copyText(const UnicodeString& text) {
    return SysAllocString(text.c_str());
}

// The object is asked through the window, never through a pointer to the control, which may be freed
// while a screen reader still holds the object.
class ControlAccessible final : public win::AccessibleObject {
public:
    // standard_ is null here when over gave up on the object.
    ~ControlAccessible() {
        if (standard_)
            standard_->Release();
    }
    // A new object over the window; null when there is no memory or no standard object to lean on.
    static ControlAccessible* over(HWND window) {
        auto* object = new (std::nothrow) ControlAccessible(window);
        // A constructor cannot return a failure, so it is tested here. As objects are made only
        // through over, standard_ is set in each one handed out, and the methods below use it
        // without a test.
        if (object && !object->standard_) {
            object->Release();
            return nullptr;
        }
        return object;
    }

    HRESULT GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT GetIDsOfNames(REFIID iid, char16_t** names, UINT count, LCID locale, DISPID* ids) override {
        return standard_->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT Invoke(DISPID member, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override {
        return standard_->Invoke(member, iid, locale, flags, params, result, exception, argumentError);
    }

    HRESULT get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
    // Counts what elements() lists at this moment, the same list that gives the child numbers
    // their meaning.
    HRESULT get_accChildCount(LONG* count) override {
        if (!count)
            return E_POINTER;
        *count = LONG(elementCount());
        return S_OK;
    }
    HRESULT get_accChild(VARIANT child, IDispatch** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Number 0, the object itself, is not in the list and is refused like a number past the
        // end.
        std::optional<Element> e = element(child);
        if (!e)
            return E_INVALIDARG;
        if (const HWND* w = std::get_if<HWND>(&*e))
            return AccessibleObjectFromWindow(*w, DWORD(OBJID_CLIENT), IID_IDispatch,
                                              reinterpret_cast<void**>(object));
        return S_FALSE; // a simple element, read through this object
    }
    HRESULT get_accName(VARIANT child, BSTR* name) override {
        if (!name)
            return E_POINTER;
        *name = nullptr;
        auto own = [&](const TControl& c) {
            *name = copyText(c.AccessibleName());
            return *name ? S_OK : E_OUTOFMEMORY;
        };
        // A name annotated for the window comes first, as the system reads it over the object's.
        if (isSelf(child) && win::annotatedName(window_))
            return standard_->get_accName(child, name);
        // With the control gone, the window's standard object is asked instead.
        if (isSelf(child))
            return control() ? own(*control()) : standard_->get_accName(child, name);
        return askChild(
            child, [&](IAccessible* o, VARIANT c) { return o->get_accName(c, name); }, own);
    }
    HRESULT get_accValue(VARIANT child, BSTR* value) override {
        if (!value)
            return E_POINTER;
        *value = nullptr;
        auto own = [&](const TControl& c) {
            UnicodeString text;
            // S_FALSE with a null string says that there is no value, which differs from an empty
            // one.
            if (!c.AccessibleValue(text))
                return S_FALSE;
            *value = copyText(text);
            return *value ? S_OK : E_OUTOFMEMORY;
        };
        if (isSelf(child))
            return control() ? own(*control()) : S_FALSE;
        return askChild(
            child, [&](IAccessible* o, VARIANT c) { return o->get_accValue(c, value); }, own);
    }
    HRESULT get_accDescription(VARIANT child, BSTR* description) override {
        if (description)
            *description = nullptr;
        // No description is offered, but a number that names no child is still reported as an
        // error.
        return isSelf(child) || element(child) ? S_FALSE : E_INVALIDARG;
    }
    HRESULT get_accRole(VARIANT child, VARIANT* role) override {
        if (!role)
            return E_POINTER;
        if (isSelf(child)) {
            // A role of 0 means the control names none: the window then keeps the standard role,
            // while a windowless element is presented as a push button below.
            int32_t own = control() ? control()->AccessibleRole() : 0;
            if (!own)
                return standard_->get_accRole(child, role);
            *role = win::variantI4(own);
            return S_OK;
        }
        return askChild(
            child, [&](IAccessible* o, VARIANT c) { return o->get_accRole(c, role); },
            [&](const TControl& c) {
                int32_t own = c.AccessibleRole();
                *role = win::variantI4(own ? own : ROLE_SYSTEM_PUSHBUTTON);
                return S_OK;
            });
    }
    HRESULT get_accState(VARIANT child, VARIANT* state) override {
        if (!state)
            return E_POINTER;
        if (isSelf(child)) {
            HRESULT answer = standard_->get_accState(child, state);
            // lVal holds the state bits only under VT_I4. The control's bits are ORed in, so it
            // can add to the standard state but take nothing away.
            if (answer == S_OK && state->vt == VT_I4 && control())
                state->lVal |= control()->AccessibleState();
            return answer;
        }
        return askChild(
            child, [&](IAccessible* o, VARIANT c) { return o->get_accState(c, state); },
            [&](const TControl& c) {
                // A windowless control takes no focus: it is read, and pressed with the mouse or its key.
                int32_t bits = c.AccessibleState();
                // No window stands behind this element, so hidden and disabled are worked out from
                // the control. In the VCL a control that is itself visible is still not showing
                // when a parent is hidden.
                if (!c.Showing())
                    bits |= STATE_SYSTEM_INVISIBLE;
                if (!c.Enabled())
                    bits |= STATE_SYSTEM_UNAVAILABLE;
                *state = win::variantI4(bits);
                return S_OK;
            });
    }
    HRESULT get_accHelp(VARIANT child, BSTR* help) override { return standard_->get_accHelp(child, help); }
    HRESULT get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT get_accSelection(VARIANT* children) override { return standard_->get_accSelection(children); }
    HRESULT get_accDefaultAction(VARIANT child, BSTR* action) override {
        // No default action is named, in line with accDoDefaultAction, which refuses to perform
        // one.
        if (action)
            *action = nullptr;
        return S_FALSE;
    }
    HRESULT accSelect(LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
        // All four are written below for a windowless child, so a missing one refuses the call
        // before anything is touched.
        if (!left || !top || !width || !height)
            return E_INVALIDARG;
        if (isSelf(child))
            return standard_->accLocation(left, top, width, height, child);
        return askChild(
            child, [&](IAccessible* o, VARIANT c) { return o->accLocation(left, top, width, height, c); },
            [&](const TControl& c) {
                // The window system knows no rectangle for a windowless control, so the position
                // is its client origin in screen coordinates and the size is its own.
                TPoint origin = c.ClientToScreen(TPoint(0, 0));
                *left = origin.x;
                *top = origin.y;
                *width = c.Width();
                *height = c.Height();
                return S_OK;
            });
    }
    HRESULT accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT accHitTest(LONG left, LONG top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

private:
    explicit ControlAccessible(HWND window) : window_(window) {
        // The result is not looked at: standard_ starts null, and over tests it.
        CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible,
                                  reinterpret_cast<void**>(&standard_));
    }
    ULONG elementCount() const override { return ULONG(elements().size()); }
    // A copy is a fresh object on the same window, and null under the same conditions as in over.
    ControlAccessible* copied() const override { return over(window_); }
    static bool isSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }
    const TWinControl* control() const {
        // The handle may outlive its window, so IsWindow comes first. Null means that no control
        // can answer any more, and callers must test for it.
        return IsWindow(window_) ? TWinControl::FindControl(window_) : nullptr;
    }

    std::vector<Element> elements() const {
        std::vector<Element> list;
        const TWinControl* c = control();
        if (!c)
            return list;
        // The order of Controls sets the child numbers. Given a child window, a hidden element and
        // a visible one, the window is 1 and the visible element 2; once the hidden one shows, it
        // takes 2 and the other becomes 3. A number therefore holds only while the controls stay
        // as they are.
        for (int i = 0; i < c->ControlCount(); ++i) {
            const TControl* child = c->Controls(i);
            if (auto* windowed = dynamic_cast<const TWinControl*>(child)) {
                // In the VCL, Handle creates a window that does not exist yet, so HandleAllocated
                // is asked first to keep a mere listing from doing so. Child windows are listed
                // even when hidden, unlike the windowless elements below.
                if (windowed->HandleAllocated())
                    list.emplace_back(const_cast<TWinControl*>(windowed)->Handle());
            } else if (child->AccessibleElement() && child->Visible()) {
                list.emplace_back(child);
            }
        }
        return list;
    }
    std::optional<Element> element(const VARIANT& child) const {
        // Refusing numbers below 1 also keeps a negative one from becoming a huge size_t. In a
        // list of two, 2 gives the entry at index 1, and 3 gives nothing.
        if (child.vt != VT_I4 || child.lVal < 1)
            return std::nullopt;
        std::vector<Element> list = elements();
        if (size_t(child.lVal) > list.size())
            return std::nullopt;
        return list[size_t(child.lVal) - 1];
    }

    // Answers for a child: a child window by its own object (as itself), a windowless element by its
    // control.
    template <typename Standard, typename Own>
    HRESULT askChild(const VARIANT& child, Standard standard, Own own) {
        // One of the two callables runs at most: standard with the child window's object, own with
        // the windowless control. Neither runs when the number names no child, so outputs are then
        // left as the caller set them.
        std::optional<Element> e = element(child);
        if (!e)
            return E_INVALIDARG;
        if (const HWND* w = std::get_if<HWND>(&*e)) {
            IAccessible* object = nullptr;
            // A window that yields no object is answered like a child that does not exist.
            if (FAILED(AccessibleObjectFromWindow(*w, DWORD(OBJID_CLIENT), IID_IAccessible,
                                                  reinterpret_cast<void**>(&object))))
                return E_INVALIDARG;
            // The child's number belongs to this object's list; in the child's own object the same
            // element is CHILDID_SELF. The reference obtained above is given back once the answer
            // is in.
            HRESULT answer = standard(object, win::variantI4(CHILDID_SELF));
            object->Release();
            return answer;
        }
        // The pointer comes from the list built in this call and is not kept beyond it.
        return own(*std::get<const TControl*>(*e));
    }

    HWND window_;
    // An owned reference, set once in the constructor and released in the destructor.
    IAccessible* standard_ = nullptr;
};

} // namespace

IAccessible* create(TWinControl& control) {
    // A control of tabs is read by the window system's own object, its tabs as page tabs.
    if (win::isTabList(control.Handle()))
        return nullptr;
    // The new object is not remembered here; its reference passes to the caller.
    return ControlAccessible::over(control.Handle());
}

} // namespace vcl_accessible
