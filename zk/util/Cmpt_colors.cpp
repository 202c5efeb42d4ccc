/*
 * Supplies the colour set that controls paint with and the GDI drawing of their cells, headers,
 * gradients and tree rows. ZK_Colors keeps its colours by index, publishes them as properties and
 * reports changes through OnChange; the fills and mixing functions first turn system colours into
 * plain RGB with resolve_color. The dotted pens and the sign bitmap are made once, on first use,
 * and only lent out, so a caller may select but not delete them. Separate helpers post or
 * translate keys and rim a picture so that it shows on light and dark panels.
 */
#include "zk/util/Cmpt_colors.h"

#include "zk/util/Drawhtml.h"
#include "zk/util/Smp_tree.h"

#include "platform/win/Gdi.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The position is the ZKC_ index, so the order must follow those constants; the constructor and
// the published defaults both read this table. Hex values run blue, green, red: 0x0000FF is pure
// red.
constexpr TColor color_defaults[ZKC_COUNT] = {
    clBtnHighlight,     clBtnShadow,        clBtnFace,          clBtnFace,
    TColorOf(0xEBFDFF), TColorOf(0x59DAFF), TColorOf(0xACECFF), TColorOf(0xAAD9FF),
    TColorOf(0x42AEFE), TColorOf(0x6EBBFF), TColorOf(0x0000FF), clBtnShadow,
    clBtnShadow,        clBtnHighlight,     clBtnShadow,        clBtnFace,
};

TPropInfo color_property(const char* name, int index) {
    TPropInfo p = Published<ZK_Colors>::Base(name, &TypeInfoTColor, int32_t(color_defaults[index]));
    p.GetOrd = [index](const TObject& o) {
        return int64_t(static_cast<const ZK_Colors&>(o).color(index));
    };
    // Writing goes through setColor, so a colour set as a property raises OnChange as well.
    p.SetOrd = [index](TObject& o, int64_t v) {
        static_cast<ZK_Colors&>(o).setColor(index, TColor(int32_t(v)));
    };
    return p;
}

// Limits only the side that the delta can cross: 250 + 18 gives 255 and 10 - 18 gives 0.
int clamp_channel(int c, int delta) {
    return delta < 0 ? std::max(c, 0) : std::min(c, 255);
}

TColor from_channels(int r, int g, int b) {
    return TColorOf(RGB(r, g, b));
}

// Owns the GDI objects until the program ends; shared() builds the one instance at its first call.
struct Shared_resources {
    HPEN treeLine, treeLineAlt, focusLine;
    HBITMAP sign;
    Shared_resources() {
        auto dotted = [](COLORREF color) {
            LOGBRUSH brush{BS_SOLID, color, 0};
            return ExtCreatePen(PS_GEOMETRIC | PS_DOT, 1, &brush, 0, nullptr);
        };
        treeLine = dotted(COLORREF(ColorToRGB(clSilver)));
        treeLineAlt = dotted(0x808080);
        focusLine = dotted(resolve_color(shade_color(TColorOf(0x42AEFE), -10)));
        // Two boxes of 9 by 9 side by side, the plus left and the minus right; draw_sign_box picks
        // one by its x offset.
        sign = CreateBitmap(18, 9, 1, 32, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ oldBitmap = SelectObject(dc, sign);
        RECT all{0, 0, 18, 9};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        HPEN silver = CreatePen(PS_SOLID, 1, COLORREF(ColorToRGB(clSilver)));
        HGDIOBJ oldPen = SelectObject(dc, silver);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
        Rectangle(dc, 0, 0, 9, 9);
        Rectangle(dc, 9, 0, 18, 9);
        HPEN grey = CreatePen(PS_SOLID, 1, 0x808080);
        SelectObject(dc, grey);
        // LineTo leaves out its end point, so 2 to 7 paints pixels 2 to 6, centred on 4 in a box
        // of 9.
        MoveToEx(dc, 2, 4, nullptr); // the plus
        LineTo(dc, 7, 4);
        MoveToEx(dc, 4, 2, nullptr);
        LineTo(dc, 4, 7);
        MoveToEx(dc, 11, 4, nullptr); // the minus
        LineTo(dc, 16, 4);
        // A pen must leave the context before it is deleted, and GDI allows a bitmap in only one
        // context at a time, so this one must be free for draw_sign_box.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldBitmap);
        DeleteObject(silver);
        DeleteObject(grey);
        DeleteDC(dc);
    }
    ~Shared_resources() {
        DeleteObject(treeLine);
        DeleteObject(treeLineAlt);
        DeleteObject(focusLine);
        DeleteObject(sign);
    }
};

Shared_resources& shared() {
    static Shared_resources resources;
    return resources;
}

void line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

bool children_shown(const Smp_Node* node) {
    return node->first_child && !(node->flags & Smp_Node::CHILDREN_HIDDEN);
}

// Draws a text of a cell, plain or marked; answers what the drawing reports.
int draw_utf_text(HDC dc, const UTF_Text& text, RECT& rect, UINT format) {
    int length = text.text.Length();
    if (!text.html)
        return DrawTextW(dc, text.text.c_str(), length, &rect, format | DT_NOPREFIX);
    // Marked text is centred by hand: it is measured in a large box, then the rectangle is fitted
    // around its own middle. From 100 to 200 with text 60 wide, the difference is -20 and the
    // rectangle becomes 120 to 180; wider text spreads evenly past both sides.
    if (format & DT_CENTER) {
        RECT box{0, 0, 10000, 10000};
        DrawHTML(dc, text.text.c_str(), length, &box, (format | DT_CALCRECT) & ~UINT(DT_CENTER));
        int difference = ((box.right - box.left) - (rect.right - rect.left)) / 2;
        rect.left -= difference;
        rect.right += difference;
        format &= ~UINT(DT_CENTER);
    }
    return DrawHTML(dc, text.text.c_str(), length, &rect, format);
}

} // namespace

// ---- ZK_Colors

ZK_Colors::ZK_Colors() {
    std::copy(std::begin(color_defaults), std::end(color_defaults), colors_);
}

const TClassInfo& ZK_Colors::StaticClassInfo() {
    static const TClassInfo info(
        "ZK_Colors", &TPersistent::StaticClassInfo(),
        {color_property("BorderHi", ZKC_BORDER_HI), color_property("BorderLo", ZKC_BORDER_LO),
         color_property("GradientHi", ZKC_GRADIENT_HI), color_property("GradientLo", ZKC_GRADIENT_LO),
         color_property("SelGradientHi", ZKC_SEL_GRADIENT_HI),
         color_property("SelGradientMid", ZKC_SEL_GRADIENT_MID),
         color_property("SelGradientLo", ZKC_SEL_GRADIENT_LO),
         color_property("FocusGradientHi", ZKC_FOCUS_GRADIENT_HI),
         color_property("FocusGradientMid", ZKC_FOCUS_GRADIENT_MID),
         color_property("FocusGradientLo", ZKC_FOCUS_GRADIENT_LO),
         color_property("FocusedBorder", ZKC_FOCUSED_BORDER), color_property("ErrorColor", ZKC_ERROR),
         color_property("LineColor", ZKC_LINE), color_property("HeaderBorderLo", ZKC_HEADER_BORDER_LO),
         color_property("HeaderBorderHi", ZKC_HEADER_BORDER_HI),
         color_property("Background", ZKC_BACKGROUND)});
    return info;
}

void ZK_Colors::setColor(int index, TColor color) {
    // An index out of range is ignored without an event. A valid one raises OnChange even if the
    // colour is the same as before.
    if (index < 0 || index >= ZKC_COUNT)
        return;
    colors_[index] = color;
    if (OnChange)
        OnChange(this);
}

void ZK_Colors::Assign(const TPersistent* source) {
    // Colours are taken only from an object of exactly this class. Null or another class leaves
    // them unchanged, but OnChange is raised all the same.
    if (source && &source->ClassInfo() == &ZK_Colors::StaticClassInfo())
        std::copy(std::begin(static_cast<const ZK_Colors*>(source)->colors_),
                  std::end(static_cast<const ZK_Colors*>(source)->colors_), colors_);
    if (OnChange)
        OnChange(this);
}

void ZK_Colors::getGradientColors(TColor& upper, TColor& lower) const {
    // Once either colour differs from clBtnFace, the pair is used as set; otherwise both are
    // derived from the system face below.
    if (GradientHi() != clBtnFace || GradientLo() != clBtnFace) {
        upper = TColorOf(resolve_color(GradientHi()));
        lower = TColorOf(resolve_color(GradientLo()));
        return;
    }
    COLORREF f = resolve_color(clBtnFace);
    TColor face = TColorOf(f);
    int r = GetRValue(f), g = GetGValue(f), b = GetBValue(f);
    // A near-black face cannot get much darker, so only the top is lifted: 16 becomes 86. A middle
    // face goes both ways, 200 to 218 and 182. A light one has little room above, so only the
    // bottom drops, 240 to 200.
    if (r <= 24 && g <= 24 && b <= 24) {
        upper = shade_color(face, 70);
        lower = face;
    } else if (r < 226 || g < 226 || b < 226) {
        upper = shade_color(face, 18);
        lower = shade_color(face, -18);
    } else {
        upper = face;
        lower = shade_color(face, -40);
    }
}

HPEN tree_line_pen() {
    return shared().treeLine;
}
HPEN tree_line_pen_alt() {
    return shared().treeLineAlt;
}
HPEN focus_line_pen() {
    return shared().focusLine;
}
HBITMAP sign_bitmap() {
    return shared().sign;
}

UTF_Text::UTF_Text(const UnicodeString& source, bool markupAllowed) {
    // A leading U+0163 marks the text as markup and is cut off; where markup is not allowed it
    // stays in the text. The empty test must come before source[0].
    html = markupAllowed && !source.empty() && source[0] == u'\u0163';
    text = html ? UnicodeString(source.substr(1)) : source;
}

COLORREF resolve_color(TColor color) {
    return COLORREF(ColorToRGB(color)) & 0xFFFFFF;
}

// ---- fills and lines

void fill_rect_color(HDC dc, const RECT& rect, TColor color) {
    // An opaque ExtTextOut without text fills the rectangle in the background colour, so no brush
    // has to be made and freed. The context keeps that background colour afterwards.
    SetBkColor(dc, resolve_color(color));
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

void fill_rect(TCanvas* canvas, const RECT& rect, TColor color) {
    fill_rect_color(canvas->Handle(), rect, color);
}

void fill_rect_xy(HDC dc, int left, int top, int right, int bottom, TColor color) {
    fill_rect_color(dc, RECT{left, top, right, bottom}, color);
}

// The end x2 is not painted: 10 to 15 covers pixels 10 to 14.
void draw_hline(HDC dc, int x1, int y, int x2, TColor color) {
    fill_rect_xy(dc, x1, y, x2, y + 1, color);
}

void draw_vline(HDC dc, int x, int y1, int y2, TColor color) {
    fill_rect_xy(dc, x, y1, x + 1, y2, color);
}

void draw_hline_canvas(TCanvas* canvas, int x1, int y, int x2, TColor color) {
    draw_hline(canvas->Handle(), x1, y, x2, color);
}

void draw_vline_canvas(TCanvas* canvas, int x, int y1, int y2, TColor color) {
    draw_vline(canvas->Handle(), x, y1, y2, color);
}

void draw_frame_rect(HDC dc, const RECT& r, TColor color) {
    draw_hline(dc, r.left, r.top, r.right, color);
    draw_hline(dc, r.left, r.bottom - 1, r.right, color);
    draw_vline(dc, r.left, r.top, r.bottom, color);
    draw_vline(dc, r.right - 1, r.top, r.bottom, color);
}

// The value h reaches from the centre to each corner, so 4 at x 10 spans 6 to 14. Outline and fill
// come from the pen and brush the caller has selected.
void draw_diamond(HDC dc, int x, int y, int h) {
    POINT points[4] = {{x - h, y}, {x, y - h}, {x + h, y}, {x, y + h}};
    Polygon(dc, points, 4);
}

// The tip is at (x2, y2), and the head is size / 3 long and wide. From (0, 0) to (30, 0) with size
// 12, k is 4 and the other corners are (26, -2) and (26, 2). A line of no length has no direction
// and gets no head.
void draw_arrow_head(HDC dc, int x1, int y1, int x2, int y2, int size) {
    double dx = x2 - x1, dy = y2 - y1;
    double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0)
        return;
    double ux = dx / length, uy = dy / length;
    double px = uy, py = -ux;
    double k = size / 3.0;
    POINT points[3] = {{x2, y2},
                       {LONG(x2 + k * (-ux + px / 2)), LONG(y2 + k * (-uy + py / 2))},
                       {LONG(x2 + k * (-ux - px / 2)), LONG(y2 + k * (-uy - py / 2))}};
    Polygon(dc, points, 3);
}

void draw_sign_box(HDC dc, const RECT& rect, bool expanded) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, sign_bitmap());
    BitBlt(dc, rect.left, rect.top, 9, 9, source, expanded ? 9 : 0, 0, SRCCOPY);
    // The shared bitmap must leave this context, or the next call could not select it.
    SelectObject(source, old);
    DeleteDC(source);
}

// ---- colour arithmetic

TColor shade_color(TColor color, int delta) {
    COLORREF c = resolve_color(color);
    return from_channels(clamp_channel(GetRValue(c) + delta, delta),
                         clamp_channel(GetGValue(c) + delta, delta),
                         clamp_channel(GetBValue(c) + delta, delta));
}

TColor lighten_color(TColor color, int percent) {
    COLORREF c = resolve_color(color);
    auto channel = [percent](int v) {
        // A positive percent covers that share of the distance to white: 100 with 50 becomes 100 +
        // 50 * 155 / 100 = 177.
        return clamp_channel(v + percent * (255 - v) / 100, percent > 0 ? 1 : -1);
    };
    return from_channels(channel(GetRValue(c)), channel(GetGValue(c)), channel(GetBValue(c)));
}

TColor blend_colors(TColor color1, TColor color2, int delta) {
    COLORREF a = resolve_color(color1), b = resolve_color(color2);
    auto channel = [delta](int x, int y) {
        // The mean comes first, then delta: 100 and 200 with 10 give 160.
        return clamp_channel((x + y) / 2 + delta, delta);
    };
    return from_channels(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
                         channel(GetBValue(a), GetBValue(b)));
}

uint32_t tcolor_to_rgb(TColor color) {
    COLORREF c = resolve_color(color);
    // COLORREF keeps red in the low byte; the swap gives 0xRRGGBB, so red 0x0000FF becomes
    // 0xFF0000.
    return win::swapRedBlue(c) & 0xFFFFFFu;
}

int color_luminance(TColor color) {
    auto rgb = uint32_t(ColorToRGB(color));
    // The weights add up to 1000, so the result stays within 0 to 255: white gives 255 and pure
    // red 76.
    return (299 * int(rgb & 0xFF) + 587 * int((rgb >> 8) & 0xFF) + 114 * int((rgb >> 16) & 0xFF)) / 1000;
}

double contrast_ratio(TColor a, TColor b) {
    return win::contrastRatio(COLORREF(ColorToRGB(a)), COLORREF(ColorToRGB(b)));
}

// ---- gradients and frames

void fill_gradient_v(HDC dc, const RECT& rect, TColor top, TColor bottom) {
    COLORREF c1 = resolve_color(top), c2 = resolve_color(bottom);
    if (c1 == c2) {
        fill_rect_color(dc, rect, top);
        return;
    }
    int height = rect.bottom - rect.top;
    auto channel = [](int a, int b, int e) {
        return int(std::trunc(a + e * (b - a) / 14.0));
    };
    // Each band ends where the next begins, so there are no gaps or overlaps. Under 14 pixels some
    // steps are empty and skipped. Step 14 starts at the bottom edge and is skipped too, so the
    // last band is 13/14 of the way to the bottom colour.
    for (int e = 0; e <= 14; ++e) {
        int y1 = rect.top + int(std::trunc(e * height / 14.0));
        int y2 = std::min<int>(rect.top + int(std::trunc((e + 1) * height / 14.0)), rect.bottom);
        if (y2 <= y1)
            continue;
        TColor band =
            from_channels(channel(GetRValue(c1), GetRValue(c2), e), channel(GetGValue(c1), GetGValue(c2), e),
                          channel(GetBValue(c1), GetBValue(c2), e));
        fill_rect_xy(dc, rect.left, y1, rect.right, y2, band);
    }
}

void fill_glass_gradient(TCanvas* canvas, const RECT& rect, TColor a, TColor middle, TColor b) {
    HDC dc = canvas->Handle();
    // Both halves run down to the middle colour, the upper from a and the lower from b, so the
    // colour jumps at half height.
    int mid = (rect.top + rect.bottom) / 2;
    fill_gradient_v(dc, RECT{rect.left, rect.top, rect.right, mid}, a, middle);
    fill_gradient_v(dc, RECT{rect.left, mid, rect.right, rect.bottom}, b, middle);
}

void draw_header_frame(HDC dc, const RECT& r, const ZK_Colors& colors, bool raised) {
    // Raised draws the light top and left first, so the dark bottom and right take the shared
    // corners. Flat draws only bottom and right, with the bottom line one pixel past the edge.
    if (raised) {
        draw_hline(dc, r.left, r.top, r.right, colors.HeaderBorderHi());
        draw_vline(dc, r.left, r.top, r.bottom, colors.HeaderBorderHi());
        draw_hline(dc, r.left, r.bottom - 1, r.right, colors.HeaderBorderLo());
        draw_vline(dc, r.right - 1, r.top, r.bottom, colors.HeaderBorderLo());
    } else {
        draw_hline(dc, r.left, r.bottom - 1, r.right + 1, colors.LineColor());
        draw_vline(dc, r.right - 1, r.top, r.bottom, colors.LineColor());
    }
}

// ---- tree rows

int tree_node_indent(const Smp_Node* node, int rootDepth, bool withSign) {
    if (!node)
        return 0;
    int d = node->depth;
    // Ten pixels per level below the root, plus 16 with the sign or 10 without: depth 3 under a
    // root at depth 1 gives 36 with the sign. A node on the root's level without a sign starts at
    // 0.
    if (d != rootDepth || children_shown(node))
        return (d - rootDepth) * 10 + (withSign ? 16 : 10);
    return 0;
}

bool is_within_edge_band(const Smp_Node* node, int rootDepth, int x) {
    int indent = tree_node_indent(node, rootDepth, true);
    // For an indent of 36 this is x from 19 to 35, counted from the left of the column; the sign
    // lies inside that strip.
    return indent - 18 < x && x < indent;
}

// Draws one row's share of the tree: the sign, the branch from the parent, the stub towards the
// first child and the lines of ancestors passing through. Vertical lines run to the edges of the
// row so that they join those of the rows above and below.
void draw_tree_lines(HDC dc, const Smp_Node* node, const Smp_Node* nextRowNode, const RECT& row,
                     const Smp_Node* root, bool hideRootConnector, bool alternatePen, int verticalOffset) {
    if (!node)
        return;
    int rootDepth = root ? root->depth : 0;
    int X = row.left + tree_node_indent(node, rootDepth, false);
    SIZE wy{0, 0};
    // The branch meets the middle of the first text line, not of the row; the 2 matches the top
    // margin in draw_cell_text.
    GetTextExtentPoint32W(dc, u"Wy", 2, &wy);
    int yc = row.top + verticalOffset + wy.cy / 2 + 2;
    HPEN pen = alternatePen ? tree_line_pen_alt() : tree_line_pen();
    bool suppressed = hideRootConnector && node == root;
    bool deeper = node->depth > rootDepth;
    HGDIOBJ previous = nullptr;
    bool selected = false;
    // Called at most once per row, because a second call would overwrite the pen that has to be
    // restored at the end.
    auto select = [&] {
        previous = SelectObject(dc, pen);
        selected = true;
    };
    bool lastChild = node->parent && !node->next;
    if (children_shown(node)) {
        draw_sign_box(dc, RECT{X - 7, yc - 4, X + 2, yc + 5}, node->is_expanded());
        select();
        line(dc, X + 7, yc, X + 1, yc);
        if (node->parent && !suppressed && deeper) {
            line(dc, X - 9, yc, X - 13, yc);
            // The line above ended at (X - 13, yc). A last child only goes up from there and forms
            // a corner; others get a line through the full height.
            if (lastChild)
                LineTo(dc, X - 13, row.top - 1);
            else
                line(dc, X - 13, row.top, X - 13, row.bottom);
        }
        if (node->is_expanded() && nextRowNode && nextRowNode->parent == node)
            line(dc, X - 3, yc + 5, X - 3, row.bottom);
    } else if (!suppressed && deeper) {
        select();
        line(dc, X + 6, yc, X - 13, yc);
        // A sibling that does not come in the next row ends the line here too, so it does not run
        // on into a row of another parent.
        bool nextIsSibling = nextRowNode && nextRowNode->parent == node->parent;
        if (node->parent && (lastChild || !nextIsSibling))
            LineTo(dc, X - 13, row.top - 1);
        else
            line(dc, X - 13, row.top, X - 13, row.bottom);
    }
    // An ancestor with a later sibling has its line carried through this row. It starts at 2
    // because the parent lies 10 pixels further left, so the parent's X - 13 is X - 23 here.
    int k = 2;
    for (const Smp_Node* a = node->parent; a && a->parent && a->parent->depth >= rootDepth;
         a = a->parent, ++k) {
        if (a->next) {
            if (!selected)
                select();
            line(dc, X - 10 * k - 3, row.top, X - 10 * k - 3, row.bottom);
        }
    }
    if (selected)
        SelectObject(dc, previous);
}

// ---- cell texts and the header button

int draw_cell_text(HDC dc, int margin, TColor color, UINT format, const UnicodeString& text, RECT rect,
                   bool markupAllowed) {
    UTF_Text utf(text, markupAllowed);
    // Half the margin goes to each side and 2 pixels to top and bottom; the + 4 in the results
    // puts those back, so text 16 high answers 20.
    rect.left += margin / 2;
    rect.right -= margin / 2;
    rect.top += 2;
    rect.bottom -= 2;
    UINT drawing = format | DT_EDITCONTROL;
    if (drawing & DT_CALCRECT)
        return draw_utf_text(dc, utf, rect, drawing) + 4;
    // DrawText centres only single lines vertically, so wrapped text is measured first and the
    // rectangle cut equally: 60 high with text of 32 loses 14 at top and bottom. Taller text gives
    // a negative half and spreads over both edges.
    if ((drawing & DT_WORDBREAK) && (drawing & DT_VCENTER)) {
        RECT measured = rect;
        int textHeight = draw_utf_text(dc, utf, measured, drawing | DT_CALCRECT | DT_EDITCONTROL);
        if (utf.html)
            textHeight = measured.bottom - measured.top;
        int half = ((rect.bottom - rect.top) - textHeight) / 2;
        rect.top += half;
        rect.bottom -= half;
    }
    SetTextColor(dc, resolve_color(color));
    int mode = SetBkMode(dc, TRANSPARENT);
    int height = draw_utf_text(dc, utf, rect, drawing);
    SetBkMode(dc, mode);
    return height + 4;
}

void draw_table_glyph(TCanvas* canvas, const RECT& r, bool pressed) {
    int p = pressed ? 1 : 0;
    int cx = (r.left + r.right) / 2 + p, cy = (r.top + r.bottom) / 2 + p;
    auto path = [&](std::initializer_list<TPoint> points) {
        auto it = points.begin();
        canvas->MoveTo(it->x, it->y);
        for (++it; it != points.end(); ++it)
            canvas->LineTo(it->x, it->y);
    };
    // The frame stays open at the lower right, where the last path draws a small arrow.
    path({{cx - 2, cy + 3}, {cx - 5, cy + 3}, {cx - 5, cy - 4}, {cx + 3, cy - 4}, {cx + 3, cy + 1}});
    path({{cx - 1, cy - 4}, {cx - 1, cy + 1}});
    path({{cx - 5, cy - 2}, {cx + 3, cy - 2}});
    path({{cx, cy + 2}, {cx + 4, cy + 2}, {cx + 2, cy + 4}, {cx + 1, cy + 3}, {cx + 3, cy + 3}});
}

void draw_drop_button(TCanvas* canvas, const RECT& rect, bool pressed, const ZK_Colors& colors) {
    HDC dc = canvas->Handle();
    // Pressed turns the gradient round and moves the glyph by one pixel. The canvas pen is left
    // silver afterwards, whatever it was before.
    if (pressed)
        fill_gradient_v(dc, rect, colors.GradientLo(), colors.GradientHi());
    else
        fill_gradient_v(dc, rect, colors.GradientHi(), colors.GradientLo());
    canvas->Pen()->SetColor(clBlack);
    draw_table_glyph(canvas, rect, pressed);
    draw_header_frame(canvas->Handle(), rect, colors, true);
    canvas->Pen()->SetColor(clSilver);
}

// ---- keyboard

void send_key_to_control(TWinControl* control, WORD virtualKey, TShiftState shift) {
    if (!control)
        return;
    UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    BYTE saved[256];
    GetKeyboardState(saved);
    // Posted key messages carry no Shift or Ctrl, so the thread's keyboard state is replaced for a
    // while. 0x80 marks a key as down; keys not named in shift count as up.
    BYTE state[256] = {};
    if (shift & ssShift)
        state[VK_SHIFT] = 0x80;
    if (shift & ssCtrl)
        state[VK_CONTROL] = 0x80;
    if (shift & ssAlt)
        state[VK_MENU] = 0x80;
    if (shift & ssLeft)
        state[VK_LBUTTON] = 0x80;
    if (shift & ssRight)
        state[VK_RBUTTON] = 0x80;
    if (shift & ssMiddle)
        state[VK_MBUTTON] = 0x80;
    SetKeyboardState(state);
    bool alt = shift & ssAlt;
    // Bits 16 to 23 hold the scan code and 0x20000000 is the Alt bit. The 0xC0000000 added for
    // WM_KEYUP says that the key was down and is now released.
    LPARAM parameter = LPARAM(scan) << 16;
    if (alt)
        parameter += 0x20000000;
    HWND window = control->Handle();
    PostMessageW(window, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, parameter);
    PostMessageW(window, WM_KEYUP, virtualKey, parameter + LPARAM(0xC0000000u));
    // The posted messages must be handled before the real state returns, or Shift and Ctrl would
    // be lost. Other waiting messages run here too, so the control is not touched afterwards.
    Application->ProcessMessages();
    SetKeyboardState(saved);
}

uint16_t virtual_key_to_char(WORD virtualKey) {
    BYTE state[256];
    GetKeyboardState(state);
    WCHAR buffer[2] = {0, 0};
    // The result depends on the keys held at this moment. Dead keys and keys without a character
    // end at 0; two characters are packed into one value, the first in the low byte.
    int n = ToUnicode(virtualKey, MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC), state, buffer, 2, 0);
    if (n == 1)
        return buffer[0];
    if (n == 2)
        return uint16_t((buffer[0] & 0xFF) | (buffer[1] << 8));
    return 0;
}

namespace {

constexpr TColor LightRim = TColor(0xE8E8E8);
constexpr TColor DarkRim = TColor(0x404040);
// The panels a picture lies on, at their two ends: white, and the lightest panel of a dark theme.
constexpr TColor LightPanel = clWhite;
constexpr TColor DarkPanel = TColor(0x555555);
constexpr double PictureContrast = 3; // what a picture keeps against the panel under it

} // namespace

void add_rimmed_picture(TImageList& images, TBitmap& picture, TColor keyed) {
    TCanvas* c = picture.Canvas();
    const int width = picture.Width(), height = picture.Height();
    // Points outside the picture count as background, so the neighbour checks below need no bounds
    // test of their own.
    auto stroke = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && c->GetPixel(x, y) != keyed;
    };
    // A light rim beside a stroke too dark for a dark panel, else a dark one beside a stroke too light for
    // a white one; a rim disappears into the panels it is not needed on.
    std::vector<std::pair<TPoint, TColor>> rim;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (stroke(x, y))
                continue;
            bool light = false, dark = false;
            for (TPoint p : {TPoint(x - 1, y), TPoint(x + 1, y), TPoint(x, y - 1), TPoint(x, y + 1)}) {
                if (!stroke(p.x, p.y))
                    continue;
                TColor colour = c->GetPixel(p.x, p.y);
                light = light || contrast_ratio(colour, DarkPanel) < PictureContrast;
                dark = dark || contrast_ratio(colour, LightPanel) < PictureContrast;
            }
            if (light || dark)
                rim.emplace_back(TPoint(x, y), light ? LightRim : DarkRim);
        }
    // Painted only after the scan: set at once, rim pixels would count as strokes and the rim
    // would grow.
    for (auto [p, colour] : rim)
        c->SetPixel(p.x, p.y, colour);
    // Pixels still in the keyed colour become transparent, so it must differ from both rim
    // colours. The caller's picture keeps the rim.
    images.AddMasked(&picture, keyed);
}
