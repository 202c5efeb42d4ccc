/*
 * Moves window geometry between a collection of stored items and a form's placement. Storing looks
 * the item up by id, adds it when it is new, and copies position, size, state and data into it.
 * Restoring goes the other way, skips fields that still hold ZK_GEOMETRY_UNSET and shifts the form
 * so that part of it stays within the desktop.
 */
#include "zk/util/Cmpt_common.h"

const TClassInfo& ZK_window_config::StaticClassInfo() {
    using P = Published<ZK_window_config>;
    static const TClassInfo info(
        "ZK_window_config", &TCollectionItem::StaticClassInfo(),
        {
            P::String("Id", &ZK_window_config::Id),
            P::Integer("Left", &ZK_window_config::Left),
            P::Integer("Top", &ZK_window_config::Top),
            P::Integer("Width", &ZK_window_config::Width),
            P::Integer("Height", &ZK_window_config::Height),
            P::Enum("WindowState", &ZK_window_config::WindowState, &TypeInfoTWindowState, wsNormal),
            P::String("Data", &ZK_window_config::Data),
        });
    return info;
}

void ZK_window_config::Assign(const TPersistent* source) {
    // The Id is copied too, so assigning between two items of one collection leaves both with the
    // same id, and find_window_config then answers the first.
    auto* other = dynamic_cast<const ZK_window_config*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    Id = other->Id;
    Left = other->Left;
    Top = other->Top;
    Width = other->Width;
    Height = other->Height;
    WindowState = other->WindowState;
    Data = other->Data;
}

const TClassInfo& ZK_windows_config::StaticClassInfo() {
    static const TClassInfo info("ZK_windows_config", &TCollection::StaticClassInfo());
    return info;
}

namespace {

// The stored position, moved so that 100 pixels of the form stay between the desktop's edges.
int keep_on_desktop(int64_t position, int size, int low, int high) {
    // With low 0, size 400 and position -500 the sum is -200, so the answer is -300 and the form's
    // right edge lands at 100. The 64-bit sum cannot overflow on extreme stored positions.
    if (position + size - 100 < low)
        return int(int64_t(low) - size + 100);
    // With high 1920, a position of 1900 becomes 1820.
    if (high < position + 100)
        return high - 100;
    return int(position);
}

} // namespace

UnicodeString restore_window_geometry(const ZK_window_config& item, Form_placement& form,
                                      const Zk_rect& desktop) {
    // The size has to be set before the position, because keep_on_desktop works with the form's
    // final Width and Height.
    if (item.Width != ZK_GEOMETRY_UNSET)
        form.Width = item.Width;
    if (item.Height != ZK_GEOMETRY_UNSET)
        form.Height = item.Height;
    if (item.Left != ZK_GEOMETRY_UNSET)
        form.Left = keep_on_desktop(item.Left, form.Width, desktop.left, desktop.right);
    if (item.Top != ZK_GEOMETRY_UNSET)
        form.Top = keep_on_desktop(item.Top, form.Height, desktop.top, desktop.bottom);
    form.WindowState = item.WindowState;
    return item.Data;
}

ZK_window_config* find_window_config(const ZK_windows_config& collection, const UnicodeString& id) {
    for (int i = 0; i < collection.Count(); ++i)
        if (collection.Items(i)->Id == id)
            return collection.Items(i);
    return nullptr;
}

void store_window_geometry(ZK_windows_config& collection, const UnicodeString& id, const Form_placement& form,
                           const UnicodeString& data) {
    if (id.empty())
        return;
    ZK_window_config* item = find_window_config(collection, id);
    if (!item) {
        item = collection.Add();
        item->Id = id;
    }
    // A new item stays in the collection even when the placement could not be read; its unset
    // geometry leaves the form's own values alone on restore.
    if (!form.placement_read)
        return;
    if (form.shown_normally) {
        item->Left = form.Left;
        item->Top = form.Top;
        item->Width = form.Width;
        item->Height = form.Height;
    } else {
        // Here Left to Height may describe the maximised or minimised state, so the normal
        // rectangle is stored: left 100 and right 900 give Width 800.
        item->Left = form.normal.left;
        item->Top = form.normal.top;
        item->Width = form.normal.right - form.normal.left;
        item->Height = form.normal.bottom - form.normal.top;
    }
    // A minimised window comes back shown normally.
    item->WindowState = form.WindowState == wsMaximized ? wsMaximized : wsNormal;
    item->Data = data;
}
