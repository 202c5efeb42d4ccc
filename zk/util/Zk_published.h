// Builders of the published properties of the library's controls that are read and written through the
// controls' own operations (colours by index, setters that repaint).
#pragma once

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Typinfo.h"

#include <functional>

template <class C>
TPropInfo zk_ordinal(const char* name, PTypeInfo type, int32_t def, std::function<int64_t(const C&)> get,
                     std::function<void(C&, int64_t)> set) {
    TPropInfo p = Published<C>::Base(name, type, def);
    p.GetOrd = [get](const TObject& o) {
        return get(static_cast<const C&>(o));
    };
    p.SetOrd = [set](TObject& o, int64_t v) {
        set(static_cast<C&>(o), v);
    };
    return p;
}

// A colour of the control by its index (color(i) and set_color(i, colour)).
template <class C> TPropInfo zk_color(const char* name, int index, TColor def) {
    return zk_ordinal<C>(
        name, &TypeInfoTColor, int32_t(def), [index](const C& c) { return int64_t(c.color(index)); },
        [index](C& c, int64_t v) { c.set_color(index, TColor(int32_t(v))); });
}

template <class C>
TPropInfo zk_bool(const char* name, bool def, std::function<bool(const C&)> get,
                  std::function<void(C&, bool)> set) {
    return zk_ordinal<C>(
        name, &TypeInfoBoolean, def ? 1 : 0, [get](const C& c) { return int64_t(get(c)); },
        [set](C& c, int64_t v) { set(c, v != 0); });
}

template <class C>
TPropInfo zk_int(const char* name, int32_t def, std::function<int(const C&)> get,
                 std::function<void(C&, int)> set) {
    return zk_ordinal<C>(
        name, &TypeInfoInteger, def, [get](const C& c) { return int64_t(get(c)); },
        [set](C& c, int64_t v) { set(c, int(v)); });
}
