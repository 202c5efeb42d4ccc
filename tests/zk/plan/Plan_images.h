// Image lists as an application gives them to the schedule: check boxes for the column states (hidden,
// visible, and both locked) and tool images whose indexes 2, 3 and 4 are the arrows up and down and the
// restore mark.
#pragma once

#include "platform/vcl/Graphics.h"

#include <functional>

inline TImageList* image_list(TComponent* owner, int count, const std::function<void(TCanvas&, int)>& draw) {
    auto* list = new TImageList(owner);
    list->SetSize(16, 16);
    for (int i = 0; i < count; ++i) {
        TObjectPtr<TBitmap> bitmap = NewObject<TBitmap>();
        bitmap->SetSize(16, 16);
        TCanvas& c = *bitmap->Canvas();
        c.Brush()->SetColor(clFuchsia);
        c.FillRect(TRect(0, 0, 16, 16));
        draw(c, i);
        list->AddMasked(bitmap.get(), clFuchsia);
    }
    return list;
}

inline TImageList* check_images(TComponent* owner) {
    return image_list(owner, 4, [](TCanvas& c, int i) {
        bool locked = i >= 2;
        c.Pen()->SetColor(locked ? clGray : TColorOf(0x404040));
        c.Brush()->SetColor(locked ? TColorOf(0xE8E8E8) : clWhite);
        c.Rectangle(2, 2, 15, 15);
        if (i % 2 == 1) {
            c.Pen()->SetColor(locked ? clGray : clBlack);
            for (int d = 0; d < 2; ++d) {
                c.MoveTo(4, 8 + d);
                c.LineTo(7, 11 + d);
                c.LineTo(13, 5 + d);
            }
        }
    });
}

inline TImageList* tool_images(TComponent* owner) {
    return image_list(owner, 5, [](TCanvas& c, int i) {
        c.Pen()->SetColor(TColorOf(0x7F3F00));
        c.Brush()->SetColor(TColorOf(0xD08040));
        if (i == 2)
            c.Polygon({TPoint(8, 2), TPoint(14, 10), TPoint(2, 10)});
        else if (i == 3)
            c.Polygon({TPoint(2, 5), TPoint(14, 5), TPoint(8, 13)});
        else if (i == 4)
            c.Rectangle(3, 3, 13, 13);
    });
}
