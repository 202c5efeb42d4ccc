#include "platform/vcl/Menus.h"

#include "platform/vcl/ActnList.h"
#include "platform/vcl/Std_paint.h"
#include "platform/win/Win_controls.h"
#include "platform/win/Win_services.h"

#include <algorithm>
#include <memory>
#include <string>

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
    Clear();
    if (parent_)
        parent_->Remove(this);
}

void TMenuItem::Add(TMenuItem* item) {
    if (!item || item->parent_ == this)
        return;
    if (item->parent_)
        item->parent_->Remove(item);
    item->parent_ = this;
    items_.push_back(item);
}

void TMenuItem::Remove(TMenuItem* item) {
    if (std::erase(items_, item))
        item->parent_ = nullptr;
}

void TMenuItem::Clear() {
    while (!items_.empty()) {
        TMenuItem* last = items_.back();
        Remove(last);
        if (!last->Owner())
            last->Free();
    }
}

TMenuItem* TMenuItem::Find(const UnicodeString& caption) const {
    for (TMenuItem* item : items_)
        if (item->Caption == caption)
            return item;
    return nullptr;
}

void TMenuItem::Click() {
    if (!Enabled)
        return;
    if (Action)
        Action->Execute();
    else if (OnClick)
        OnClick(this);
}

std::vector<PopupRequest>& PopupRequests() {
    static std::vector<PopupRequest> requests;
    return requests;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem) {}

TPopupMenu::~TPopupMenu() {
    std::erase_if(PopupRequests(), [this](const PopupRequest& r) { return r.menu == this; });
    CloseMenu();
    items_->Free();
}

void TPopupMenu::Popup(int x, int y) {
    if (OnPopup)
        OnPopup(this);
    PopupPoint = TPoint(x, y);
    ++PopupCount;
    PopupRequests().push_back(PopupRequest{this, PopupPoint});
    OpenMenu(x, y);
}

// ---- the menu window

struct TPopupMenu::MenuWindowItem {
    TPopupMenu* menu;
    TMenuItem* item;
    bool hot = false;
};

namespace {

using MenuWindowItem = TPopupMenu::MenuWindowItem;

constexpr int itemHeight = 22, lineHeight = 9, imageRoom = 26, textRoom = 24;

std::u16string withoutAccelerator(const UnicodeString& caption) {
    std::u16string text;
    for (size_t i = 0; i < size_t(caption.Length()); ++i) {
        char16_t c = caption.c_str()[i];
        if (c == u'&' && i + 1 < size_t(caption.Length()) && caption.c_str()[i + 1] != u'&')
            continue;
        text.push_back(c);
    }
    return text;
}

// The shortcut of the item's action as the menu shows it; empty when none.
UnicodeString itemShortCut(const TMenuItem& item) {
    return item.Action && item.Action->ShortCut != scNone ? ShortCutToText(item.Action->ShortCut)
                                                          : UnicodeString();
}

// An item linked to an action shows the action's state, as the VCL's action link keeps it.
bool itemChecked(const TMenuItem& item) {
    return item.Action ? item.Action->Checked : item.Checked;
}

// The tick of a checked item in the room before its caption: a check mark, or a dot for a radio item; an
// item with an image shows the image on a framed check background instead, as the VCL draws it.
void paintCheck(TCanvas& canvas, const TRect& room, const TMenuItem& item, bool hasImage, bool hot) {
    TColor ink = !item.Enabled ? clGrayText : hot ? clHighlightText : clMenuText;
    if (hasImage) {
        TRect box(room.left + 2, room.top + 1, room.right - 2, room.bottom - 1);
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(std_paint::blend(clMenuHighlight, clMenu, 0.5));
        canvas.FillRect(box);
        // On the lit row the frame takes the row's text colour, so that it stands out from the row.
        canvas.Brush()->SetColor(hot ? clHighlightText : clMenuHighlight);
        canvas.FrameRect(box);
        return;
    }
    int cx = room.left + room.Width() / 2, cy = room.top + room.Height() / 2;
    canvas.Pen()->SetColor(ink);
    canvas.Brush()->SetColor(ink);
    if (item.RadioItem) {
        canvas.Ellipse(cx - 3, cy - 3, cx + 4, cy + 4);
        return;
    }
    // Three strokes thick, so that the mark reads at a glance.
    for (int d = -1; d <= 1; ++d)
        canvas.Polyline({TPoint(cx - 4, cy + d - 1), TPoint(cx - 1, cy + d + 2), TPoint(cx + 5, cy + d - 4)});
}

void paintItem(HWND window, const MenuWindowItem& entry) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    TRect rect(client.left, client.top, client.right, client.bottom);
    bool hot = entry.hot && entry.item->Enabled && !entry.item->IsLine();
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Font()->SetHandle(HFONT(GetStockObject(DEFAULT_GUI_FONT)));
    canvas.Brush()->SetColor(hot ? clMenuHighlight : clMenu);
    canvas.FillRect(rect);
    if (entry.menu->OwnerDraw && entry.item->OnDrawItem) {
        entry.item->OnDrawItem(entry.item, &canvas, rect, hot);
    } else if (entry.item->IsLine()) {
        canvas.Pen()->SetColor(clBtnShadow);
        int y = rect.top + rect.Height() / 2;
        canvas.MoveTo(rect.left + 2, y);
        canvas.LineTo(rect.right - 2, y);
    } else {
        TCustomImageList* images = entry.menu->Images;
        bool hasImage = images && entry.item->ImageIndex >= 0 && entry.item->ImageIndex < images->Count();
        if (itemChecked(*entry.item))
            paintCheck(canvas, TRect(rect.left, rect.top, rect.left + imageRoom, rect.bottom), *entry.item,
                       hasImage, hot);
        if (hasImage)
            images->Draw(&canvas, rect.left + (imageRoom - images->Width()) / 2,
                         rect.top + (rect.Height() - images->Height()) / 2, entry.item->ImageIndex,
                         entry.item->Enabled);
        canvas.Brush()->SetStyle(bsClear);
        canvas.Font()->SetColor(!entry.item->Enabled ? clGrayText : hot ? clHighlightText : clMenuText);
        UnicodeString text(withoutAccelerator(entry.item->Caption));
        canvas.TextOut(rect.left + imageRoom + 4, rect.top + (rect.Height() - canvas.TextHeight(text)) / 2,
                       text);
        if (UnicodeString key = itemShortCut(*entry.item); !key.IsEmpty())
            canvas.TextOut(rect.right - textRoom / 2 - canvas.TextWidth(key),
                           rect.top + (rect.Height() - canvas.TextHeight(key)) / 2, key);
    }
    canvas.SetHandle(nullptr);
    EndPaint(window, &ps);
}

LRESULT itemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* entry = reinterpret_cast<MenuWindowItem*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT:
        if (entry) {
            paintItem(window, *entry);
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (entry && !entry->hot) {
            // One hot item at a time, as the pointer moves down the menu.
            for (HWND other : win::descendants(GetParent(window)))
                if (auto* o = reinterpret_cast<MenuWindowItem*>(GetWindowLongPtrW(other, GWLP_USERDATA));
                    o && o->hot) {
                    o->hot = false;
                    InvalidateRect(other, nullptr, FALSE);
                }
            entry->hot = true;
            InvalidateRect(window, nullptr, FALSE);
            NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, CHILDID_SELF);
        }
        return 0;
    case BM_GETCHECK:
        // What a screen reader asks of an item: its tick, and whether it is the lit one.
        return entry && itemChecked(*entry->item) ? BST_CHECKED : BST_UNCHECKED;
    case BM_GETSTATE:
        return entry && entry->hot ? BST_HOT : 0;
    case WM_LBUTTONUP:
        if (entry && entry->item->Enabled && !entry->item->IsLine()) {
            // The menu closes before the command runs, which may open a dialog of its own.
            TMenuItem* item = entry->item;
            entry->menu->CloseMenu();
            item->Click();
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT menuProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
        FrameRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
        EndPaint(window, &ps);
        return 0;
    }
    if (message == WM_KEYDOWN) {
        auto* menu = reinterpret_cast<TPopupMenu*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!menu)
            return 0;
        switch (wParam) {
        case VK_ESCAPE:
            menu->CloseMenu();
            break;
        case VK_DOWN:
        case VK_UP:
            menu->MoveHighlight(wParam == VK_DOWN);
            break;
        case VK_RETURN:
        case VK_SPACE:
            menu->ChooseHighlighted();
            break;
        default:
            break;
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerMenuClasses() {
    // Registered at every opening: the window system may have been reset since.
    RegisterVclClass(WNDCLASSW{0, menuProc, u"#32768"});
    RegisterVclClass(WNDCLASSW{0, itemProc, u"MenuItem"});
}

} // namespace

void TPopupMenu::CloseMenu() {
    HWND window = window_;
    window_ = nullptr;
    HWND previous = previousFocus_;
    previousFocus_ = nullptr;
    bool hadFocus = window && IsWindow(window) && GetFocus() == window;
    if (window && IsWindow(window))
        DestroyWindow(window);
    entries_.clear();
    if (hadFocus && previous && IsWindow(previous) && IsWindowVisible(previous) && IsWindowEnabled(previous))
        SetFocus(previous);
}

void TPopupMenu::MoveHighlight(bool down) {
    int n = int(entries_.size());
    if (!n)
        return;
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (entries_[size_t(i)]->hot)
            at = i;
    for (int step = 1; step <= n; ++step) {
        int i = at < 0 ? (down ? step - 1 : n - step) : ((at + (down ? step : -step)) % n + n) % n;
        MenuWindowItem& next = *entries_[size_t(i)];
        if (!next.item->Enabled || next.item->IsLine())
            continue;
        for (auto& e : entries_)
            e->hot = false;
        next.hot = true;
        for (HWND child : win::descendants(window_)) {
            InvalidateRect(child, nullptr, FALSE);
            // A screen reader follows the lit item as the focus.
            if (GetWindowLongPtrW(child, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(&next))
                NotifyWinEvent(EVENT_OBJECT_FOCUS, child, OBJID_CLIENT, CHILDID_SELF);
        }
        return;
    }
}

void TPopupMenu::ChooseHighlighted() {
    for (auto& e : entries_)
        if (e->hot && e->item->Enabled && !e->item->IsLine()) {
            // The menu closes before the command runs, which may open a dialog of its own.
            TMenuItem* item = e->item;
            CloseMenu();
            item->Click();
            return;
        }
}

void TPopupMenu::OpenMenu(int x, int y) {
    CloseMenu();
    registerMenuClasses();
    // Sizes first: an owner-drawn item is proposed its text's width and the standard height.
    TBitmap measuring;
    TCanvas* canvas = measuring.Canvas();
    canvas->Font()->SetHandle(HFONT(GetStockObject(DEFAULT_GUI_FONT)));
    struct Placed {
        TMenuItem* item;
        int height;
    };
    std::vector<Placed> placed;
    int width = 0;
    for (int i = 0; i < items_->Count(); ++i) {
        TMenuItem* item = items_->Items(i);
        if (!item->Visible)
            continue;
        int w = item->IsLine()
                    ? 0
                    : imageRoom + 4 + canvas->TextWidth(withoutAccelerator(item->Caption)) + textRoom;
        if (UnicodeString key = itemShortCut(*item); !key.IsEmpty() && w)
            w += canvas->TextWidth(key) + textRoom;
        int h = item->IsLine() ? lineHeight : itemHeight;
        if (OwnerDraw && item->OnMeasureItem)
            item->OnMeasureItem(item, canvas, w, h);
        width = std::max(width, w);
        placed.push_back(Placed{item, h});
    }
    if (placed.empty())
        return;
    int height = 0;
    for (const Placed& p : placed)
        height += p.height;
    // Above every window, the active one too, as the system's menus are: it opens over the control that
    // popped it up.
    window_ = CreateWindowExW(WS_EX_TOPMOST, u"#32768", u"", WS_POPUP, x, y, width + 4, height + 4, nullptr,
                              nullptr, nullptr, nullptr);
    win::setWindowName(window_,
                       Name().IsEmpty() ? std::u16string(u"PopupMenu") : std::u16string(Name().c_str()));
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    int top = 2;
    for (const Placed& p : placed) {
        // A separator has no name; its style tells readers what it is.
        bool line = p.item->IsLine();
        HWND child = CreateWindowExW(0, u"MenuItem", line ? u"" : withoutAccelerator(p.item->Caption).c_str(),
                                     WS_CHILD | WS_VISIBLE | (p.item->Enabled ? 0 : WS_DISABLED) |
                                         (line ? MFT_SEPARATOR : 0),
                                     2, top, width, p.height, window_, nullptr, nullptr, nullptr);
        win::setWindowName(child, std::u16string(p.item->Name().c_str()));
        // Below the ones before it, so that a screen reader meets the items from the top down.
        SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        entries_.push_back(std::make_unique<MenuWindowItem>(MenuWindowItem{this, p.item}));
        SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(entries_.back().get()));
        top += p.height;
    }
    ShowWindow(window_, SW_SHOW);
    // The menu has the keyboard while it is open, as the system's menu loop has.
    previousFocus_ = GetFocus();
    SetFocus(window_);
}
