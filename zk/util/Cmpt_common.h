// Stored window geometry: a collection item per window, kept in a settings object, with the
// routines that restore a form from it and store a form into it.
#pragma once

#include "platform/vcl/Classes.h"

// Unset geometry: the smallest 32-bit integer.
inline constexpr int32_t ZK_GEOMETRY_UNSET = INT32_MIN;

class ZK_window_config : public TCollectionItem {
public:
    explicit ZK_window_config(TCollection* collection = nullptr) : TCollectionItem(collection) {}
    void Assign(const TPersistent* source) override;

    UnicodeString Id; // the form's name
    int32_t Left = ZK_GEOMETRY_UNSET;
    int32_t Top = ZK_GEOMETRY_UNSET;
    int32_t Width = ZK_GEOMETRY_UNSET;
    int32_t Height = ZK_GEOMETRY_UNSET;
    TWindowState WindowState = wsNormal;
    UnicodeString Data; // free text the window stores with its geometry

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

class ZK_windows_config : public TCollection {
public:
    ZK_windows_config() : TCollection(ItemClass<ZK_window_config>()) {}
    ZK_window_config* Items(int index) const {
        return static_cast<ZK_window_config*>(TCollection::Items(index));
    }
    ZK_window_config* Add() { return static_cast<ZK_window_config*>(TCollection::Add()); }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};

struct Zk_rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// A form's placement as the geometry routines read and set it; the window layer fills it from a form
// and applies it back.
struct Form_placement {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    TWindowState WindowState = wsNormal;
    // What the window manager reports: whether it could be read, whether the window shows normally,
    // and the normal (restored) rectangle.
    bool placement_read = true;
    bool shown_normally = true;
    Zk_rect normal;
};

// Applies the item to the form, keeping 100 pixels of it on the desktop (the bounding rectangle of
// all monitors); answers the item's Data.
UnicodeString restore_window_geometry(const ZK_window_config& item, Form_placement& form,
                                      const Zk_rect& desktop);
// Finds or adds the item of the id and stores the form's placement into it; an empty id does nothing.
void store_window_geometry(ZK_windows_config& collection, const UnicodeString& id, const Form_placement& form,
                           const UnicodeString& data);
// The first item whose Id equals the id exactly; null when there is none.
ZK_window_config* find_window_config(const ZK_windows_config& collection, const UnicodeString& id);
