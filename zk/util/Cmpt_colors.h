// The look the in-house controls share: the theme colour set ZK_Colors, the library's shared pens and
// sign bitmap, and the drawing helpers of grids, panels and buttons (fills, lines, colour arithmetic,
// gradients, header frames, tree lines, cell texts, the header menu button) with two keyboard helpers.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"

class Smp_Node;

enum ZK_color_index {
    ZKC_BORDER_HI = 0,
    ZKC_BORDER_LO = 1,
    ZKC_GRADIENT_HI = 2,
    ZKC_GRADIENT_LO = 3,
    ZKC_SEL_GRADIENT_HI = 4,
    ZKC_SEL_GRADIENT_MID = 5,
    ZKC_SEL_GRADIENT_LO = 6,
    ZKC_FOCUS_GRADIENT_HI = 7,
    ZKC_FOCUS_GRADIENT_MID = 8,
    ZKC_FOCUS_GRADIENT_LO = 9,
    ZKC_ERROR = 10,
    ZKC_LINE = 11,
    ZKC_HEADER_BORDER_LO = 12,
    ZKC_HEADER_BORDER_HI = 13,
    ZKC_FOCUSED_BORDER = 14,
    ZKC_BACKGROUND = 15,
    ZKC_COUNT = 16
};

class ZK_Colors : public TPersistent {
public:
    ZK_Colors();
    TColor color(int index) const { return colors_[size_t(index)]; }
    // Stores the colour and fires OnChange.
    void setColor(int index, TColor color);
    // Copies the colours of a ZK_Colors (exactly that class); fires OnChange for any source.
    void Assign(const TPersistent* source) override;
    // The header gradient: derived from the face colour while both gradient colours are clBtnFace.
    void getGradientColors(TColor& upper, TColor& lower) const;
    std::function<void(TObject* sender)> OnChange;

    TColor BorderHi() const { return color(ZKC_BORDER_HI); }
    TColor BorderLo() const { return color(ZKC_BORDER_LO); }
    TColor GradientHi() const { return color(ZKC_GRADIENT_HI); }
    TColor GradientLo() const { return color(ZKC_GRADIENT_LO); }
    TColor LineColor() const { return color(ZKC_LINE); }
    TColor HeaderBorderLo() const { return color(ZKC_HEADER_BORDER_LO); }
    TColor HeaderBorderHi() const { return color(ZKC_HEADER_BORDER_HI); }
    TColor Background() const { return color(ZKC_BACKGROUND); }

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    TColor colors_[ZKC_COUNT];
};

// The shared drawing resources, made on first use and deleted when the library ends.
HPEN tree_line_pen();
HPEN tree_line_pen_alt();
HPEN focus_line_pen();
HBITMAP sign_bitmap();

// A cell text: HTML-marked when its owner allows markup and it starts with U+0163 (the marker is
// dropped). Texts of the model or a workbook never allow it: there U+0163 is a letter ("ţiglă").
struct UTF_Text {
    UTF_Text(const UnicodeString& text, bool markupAllowed);
    UnicodeString text;
    bool html = false;
};

// The colour with system colours resolved (as a colour word).
COLORREF resolve_color(TColor color);

void fill_rect(TCanvas* canvas, const RECT& rect, TColor color);
void fill_rect_color(HDC dc, const RECT& rect, TColor color);
void fill_rect_xy(HDC dc, int left, int top, int right, int bottom, TColor color);
void draw_hline(HDC dc, int x1, int y, int x2, TColor color);
void draw_vline(HDC dc, int x, int y1, int y2, TColor color);
void draw_hline_canvas(TCanvas* canvas, int x1, int y, int x2, TColor color);
void draw_vline_canvas(TCanvas* canvas, int x, int y1, int y2, TColor color);
void draw_frame_rect(HDC dc, const RECT& rect, TColor color);
void draw_diamond(HDC dc, int x, int y, int half);
void draw_arrow_head(HDC dc, int x1, int y1, int x2, int y2, int size);
void draw_sign_box(HDC dc, const RECT& rect, bool expanded);

TColor shade_color(TColor color, int delta);
TColor lighten_color(TColor color, int percent);
TColor blend_colors(TColor color1, TColor color2, int delta);
// 0xRRGGBB, as the spreadsheet pack wants colours.
uint32_t tcolor_to_rgb(TColor color);
// How bright a colour looks, 0 for black to 255 for white.
int color_luminance(TColor color);
// The contrast of two colours as accessibility checks measure it, from 1 (alike) to 21 (black on white).
double contrast_ratio(TColor a, TColor b);
// Adds a picture drawn on a keyed-out background to the list, with a rim where a stroke meets the
// background and would read at less than 3:1 on a white or a dark panel: so that the picture reads at 3:1
// on the panels of every theme (a stroke in one colour cannot on both). Leave a pixel free at its edges.
void add_rimmed_picture(TImageList& images, TBitmap& picture, TColor keyed);

void fill_gradient_v(HDC dc, const RECT& rect, TColor top, TColor bottom);
void fill_glass_gradient(TCanvas* canvas, const RECT& rect, TColor a, TColor middle, TColor b);
void draw_header_frame(HDC dc, const RECT& rect, const ZK_Colors& colors, bool raised);

int tree_node_indent(const Smp_Node* node, int rootDepth, bool withSign);
bool is_within_edge_band(const Smp_Node* node, int rootDepth, int x);
void draw_tree_lines(HDC dc, const Smp_Node* node, const Smp_Node* nextRowNode, const RECT& row,
                     const Smp_Node* root, bool hideRootConnector, bool alternatePen, int verticalOffset);

// Draws a cell text (plain, or HTML-marked when markup is allowed) in the rectangle; answers the height
// used + 4.
int draw_cell_text(HDC dc, int margin, TColor color, UINT format, const UnicodeString& text, RECT rect,
                   bool markupAllowed = false);
void draw_table_glyph(TCanvas* canvas, const RECT& rect, bool pressed);
void draw_drop_button(TCanvas* canvas, const RECT& rect, bool pressed, const ZK_Colors& colors);

// Posts a key down and up to the control's window with the shift state's keys held, then processes them.
void send_key_to_control(TWinControl* control, WORD virtualKey, TShiftState shift);
// The character of the key in the current keyboard state (a dead-key pair as one value); 0 for none.
uint16_t virtual_key_to_char(WORD virtualKey);
