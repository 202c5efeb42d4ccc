/*
 * Holds the drawing objects, canvas, image classes and image lists, built on GDI contexts and
 * cairo surfaces. Fonts, pens and brushes create their GDI handle on first use and drop it when a
 * property that shapes it changes; the canvas selects them into its context before it draws.
 * Bitmaps keep opaque pixels in a GDI bitmap, PNG images keep premultiplied ARGB in a cairo
 * surface, and Assign converts between the two. Cairo reads and writes PNG data for both. Image
 * lists store each picture as a PNG cell.
 */
#include "platform/vcl/Graphics.h"

#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cstring>

// ---- Colours

namespace {

// Both lookups scan the table from the top, so if two entries had the same value, the earlier one
// would name the colour.
struct ColorName {
    int32_t color;
    const char16_t* name;
};

const ColorName colorNames[] = {
    {clBlack, u"clBlack"},
    {clMaroon, u"clMaroon"},
    {clGreen, u"clGreen"},
    {clOlive, u"clOlive"},
    {clNavy, u"clNavy"},
    {clPurple, u"clPurple"},
    {clTeal, u"clTeal"},
    {clGray, u"clGray"},
    {clSilver, u"clSilver"},
    {clRed, u"clRed"},
    {clLime, u"clLime"},
    {clYellow, u"clYellow"},
    {clBlue, u"clBlue"},
    {clFuchsia, u"clFuchsia"},
    {clAqua, u"clAqua"},
    {clWhite, u"clWhite"},
    {clMoneyGreen, u"clMoneyGreen"},
    {clSkyBlue, u"clSkyBlue"},
    {clCream, u"clCream"},
    {clMedGray, u"clMedGray"},
    {clActiveBorder, u"clActiveBorder"},
    {clActiveCaption, u"clActiveCaption"},
    {clAppWorkSpace, u"clAppWorkSpace"},
    {clBackground, u"clBackground"},
    {clBtnFace, u"clBtnFace"},
    {clBtnHighlight, u"clBtnHighlight"},
    {clBtnShadow, u"clBtnShadow"},
    {clBtnText, u"clBtnText"},
    {clCaptionText, u"clCaptionText"},
    {clDefault, u"clDefault"},
    {clGradientActiveCaption, u"clGradientActiveCaption"},
    {clGradientInactiveCaption, u"clGradientInactiveCaption"},
    {clGrayText, u"clGrayText"},
    {clHighlight, u"clHighlight"},
    {clHighlightText, u"clHighlightText"},
    {clHotLight, u"clHotLight"},
    {clInactiveBorder, u"clInactiveBorder"},
    {clInactiveCaption, u"clInactiveCaption"},
    {clInactiveCaptionText, u"clInactiveCaptionText"},
    {clInfoBk, u"clInfoBk"},
    {clInfoText, u"clInfoText"},
    {clMenu, u"clMenu"},
    {clMenuBar, u"clMenuBar"},
    {clMenuHighlight, u"clMenuHighlight"},
    {clMenuText, u"clMenuText"},
    {clNone, u"clNone"},
    {clScrollBar, u"clScrollBar"},
    {cl3DDkShadow, u"cl3DDkShadow"},
    {cl3DLight, u"cl3DLight"},
    {clWindow, u"clWindow"},
    {clWindowFrame, u"clWindowFrame"},
    {clWindowText, u"clWindowText"},
};

COLORREF rgb(TColor color) {
    // The GDI reads the top byte of a colour as a type tag, so it is cleared once system colours
    // are resolved.
    return COLORREF(ColorToRGB(color)) & 0xFFFFFF;
}

} // namespace

const TTypeInfo TypeInfoTColor(tkInteger, "TColor");

int32_t ColorToRGB(TColor color) {
    int32_t value = int32_t(color);
    // A negative value is a system colour with the GetSysColor index in its low byte: one ending
    // in 0F asks for index 15. Other values are returned as they are.
    return value < 0 ? int32_t(GetSysColor(value & 0xFF)) : value;
}

bool ColorToIdent(int32_t color, UnicodeString& ident) {
    for (const ColorName& c : colorNames) {
        if (c.color == color) {
            ident = c.name;
            return true;
        }
    }
    return false;
}

bool IdentToColor(const UnicodeString& ident, int32_t& color) {
    UnicodeString lower = ident.LowerCase();
    for (const ColorName& c : colorNames) {
        // Both sides are lowered, so "CLRED" finds clRed. The output stays untouched when nothing
        // matches.
        if (UnicodeString(c.name).LowerCase() == lower) {
            color = c.color;
            return true;
        }
    }
    return false;
}

UnicodeString ColorToString(TColor color) {
    UnicodeString ident;
    if (ColorToIdent(color, ident))
        return ident;
    char buffer[16];
    // Converted as unsigned, so a system colour without a name is written by its bit pattern and
    // not with a minus sign.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, uint32_t(color), 16);
    std::string hex(buffer, end);
    for (char& c : hex)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // Padded to eight digits: 0x12345 becomes "$00012345".
    return u"$" + UnicodeString::fromUtf8(std::string(8 - std::min<size_t>(hex.size(), 8), '0') + hex);
}

TColor StringToColor(const UnicodeString& text) {
    int32_t color = 0;
    // Names go first; text that is no known name must then parse as a number.
    if (IdentToColor(text.Trim(), color))
        return TColor(color);
    std::string s = text.Trim().toUtf8();
    // The sign stands before the base prefix, so "-$10" gives -16.
    bool negative = !s.empty() && s[0] == '-';
    std::string_view digits = s;
    if (negative)
        digits.remove_prefix(1);
    int base = 10;
    if (!digits.empty() && digits[0] == '$') {
        digits.remove_prefix(1);
        base = 16;
    } else if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        base = 16;
    }
    uint32_t value = 0;
    // Parsed as unsigned, so the eight-digit values that ColorToString writes fit even with the
    // top bit set: "$FFFFFFFF" comes back as -1.
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Refuses text without digits (a lone "$"), values beyond 32 bits and trailing characters such
    // as the "x" in "12x".
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw EConvertError(u"'" + text + u"' is not a valid colour");
    return TColor(negative ? -int32_t(value) : int32_t(value));
}

// The names are listed by ordinal value, so the order in these tables must follow the order of
// each enumeration.
const TTypeInfo TypeInfoTFontStyle(tkEnumeration, "TFontStyle",
                                   {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
const TTypeInfo TypeInfoTFontStyles(tkSet, "TFontStyles", {}, &TypeInfoTFontStyle);
const TTypeInfo TypeInfoTPenStyle(tkEnumeration, "TPenStyle",
                                  {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear",
                                   "psInsideFrame"});
const TTypeInfo TypeInfoTPenMode(tkEnumeration, "TPenMode",
                                 {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy",
                                  "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge",
                                  "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"});
const TTypeInfo TypeInfoTBrushStyle(tkEnumeration, "TBrushStyle",
                                    {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                     "bsBDiagonal", "bsCross", "bsDiagCross"});

namespace {

// A published ordinal property read and written through the class's getter and setter, so that
// streaming a value in notifies like any other change.
template <class C, class Get, class Set>
TPropInfo ordinal(const char* name, PTypeInfo type, int32_t def, Get get, Set set) {
    TPropInfo p;
    p.Name = name;
    p.PropType = type;
    p.Default = def;
    // The casts in both accessors are unchecked: the property must be used with an object of class
    // C, which holds while it stays in that class's own table.
    p.GetOrd = [get](const TObject& o) {
        return int64_t(get(static_cast<const C&>(o)));
    };
    p.SetOrd = [set](TObject& o, int64_t v) {
        set(static_cast<C&>(o), v);
    };
    return p;
}

} // namespace

// ---- Fonts, pens, brushes

const TClassInfo& TGraphicsObject::StaticClassInfo() {
    // A local static is built on the first call and pulls in its parent's information first, so
    // the order in which files are initialised does not matter. The other classes do the same.
    static const TClassInfo info("TGraphicsObject", &TPersistent::StaticClassInfo());
    return info;
}

void TGraphicsObject::Changed() {
    if (OnChange)
        OnChange(this);
}

const TClassInfo& TFont::StaticClassInfo() {
    // Values arrive as int64_t. Colours are narrowed through int32_t, which keeps system colours
    // negative; the remaining values are cast to the setter's own type.
    static const TClassInfo info(
        "TFont", &TGraphicsObject::StaticClassInfo(),
        {ordinal<TFont>(
             "Charset", &TypeInfoInteger, DEFAULT_CHARSET, [](const TFont& f) { return f.Charset(); },
             [](TFont& f, int64_t v) { f.SetCharset(int(v)); }),
         ordinal<TFont>(
             "Color", &TypeInfoTColor, clWindowText, [](const TFont& f) { return f.Color(); },
             [](TFont& f, int64_t v) { f.SetColor(TColor(int32_t(v))); }),
         ordinal<TFont>(
             "Height", &TypeInfoInteger, NoDefault, [](const TFont& f) { return f.Height(); },
             [](TFont& f, int64_t v) { f.SetHeight(int(v)); }),
         [] {
             // The name is text, which the ordinal helper cannot carry, so its property is built
             // by hand in a lambda that is called on the spot.
             TPropInfo p;
             p.Name = "Name";
             p.PropType = &TypeInfoUnicodeString;
             p.GetStr = [](const TObject& o) {
                 return static_cast<const TFont&>(o).Name();
             };
             p.SetStr = [](TObject& o, const UnicodeString& v) {
                 static_cast<TFont&>(o).SetName(v);
             };
             return p;
         }(),
         ordinal<TFont>(
             "Style", &TypeInfoTFontStyles, 0, [](const TFont& f) { return f.Style().ToInt(); },
             [](TFont& f, int64_t v) { f.SetStyle(TFontStyles::FromInt(uint32_t(v))); })});
    return info;
}

TFont::TFont() = default;

TFont::~TFont() {
    ReleaseHandle();
}

// Clearing the pointer is what makes Handle() build a new font at its next call; without it, a
// deleted handle would be given out again.
void TFont::ReleaseHandle() {
    if (handle_)
        DeleteObject(handle_);
    handle_ = nullptr;
}

// An equal value does nothing, so no handle is rebuilt and no listener is called. Otherwise the
// field is set first, then the stale handle dropped, then the listener told, so a handler that
// asks for the handle gets one with the new value.
#define GRAPHICS_SETTER(Class, Setter, Type, field)                                                          \
    void Class::Setter(Type value) {                                                                         \
        if (field == value)                                                                                  \
            return;                                                                                          \
        field = value;                                                                                       \
        ReleaseHandle();                                                                                     \
        Changed();                                                                                           \
    }

// These fields all enter the GDI object, so each change must drop the handle. Properties that do
// not enter it have setters of their own that keep it.
GRAPHICS_SETTER(TFont, SetHeight, int, height_)
GRAPHICS_SETTER(TFont, SetStyle, TFontStyles, style_)
GRAPHICS_SETTER(TFont, SetCharset, int, charset_)
GRAPHICS_SETTER(TFont, SetQuality, TFontQuality, quality_)
GRAPHICS_SETTER(TPen, SetWidth, int, width_)
GRAPHICS_SETTER(TPen, SetStyle, TPenStyle, style_)
GRAPHICS_SETTER(TPen, SetColor, TColor, color_)
GRAPHICS_SETTER(TBrush, SetColor, TColor, color_)
GRAPHICS_SETTER(TBrush, SetStyle, TBrushStyle, style_)
GRAPHICS_SETTER(TBrush, SetBitmap, TBitmap*, bitmap_)
#undef GRAPHICS_SETTER

void TFont::SetColor(TColor color) {
    if (color_ == color)
        return;
    color_ = color; // the text colour is no part of the GDI font
    Changed();
}

void TFont::SetName(const UnicodeString& name) {
    // An empty name is ignored, so the font keeps the face it has.
    if (name_ == name || name.IsEmpty())
        return;
    name_ = name;
    ReleaseHandle();
    Changed();
}

int TFont::Size() const {
    // A negative height is the character height in pixels and gives a positive point size: at 96
    // pixels per inch, -11 gives 11 * 72 / 96 = 8.25, rounded to 8. A positive height gives a
    // negative size.
    return -MulDiv(height_, 72, PixelsPerInch());
}

void TFont::SetSize(int points) {
    // 8 points at 96 pixels per inch are 10.67 pixels, which MulDiv rounds to 11, so the height
    // becomes -11.
    SetHeight(-MulDiv(points, PixelsPerInch(), 72));
}

HFONT TFont::Handle() {
    // Built once and reused until a setter drops it. The font owns the handle, so a caller must
    // not delete it or keep it across a change.
    if (!handle_) {
        LOGFONTW f{};
        f.lfHeight = height_;
        f.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
        f.lfItalic = style_.Contains(fsItalic);
        f.lfUnderline = style_.Contains(fsUnderline);
        f.lfStrikeOut = style_.Contains(fsStrikeOut);
        f.lfCharSet = BYTE(charset_);
        f.lfQuality = BYTE(quality_); // the VCL's values are the GDI's
        // A longer name is cut to leave room for the terminator, which the zeroed structure
        // supplies.
        size_t n = std::min<size_t>(name_.size(), LF_FACESIZE - 1);
        std::copy_n(name_.data(), n, f.lfFaceName);
        handle_ = CreateFontIndirectW(&f);
    }
    return handle_;
}

// Reads the description of the given font and does not adopt it: the caller still owns that
// handle, and this font builds its own at the next Handle() call.
void TFont::SetHandle(HFONT font) {
    LOGFONTW f{};
    // A handle that cannot be described leaves the font unchanged.
    if (!GetObjectW(font, sizeof f, &f))
        return;
    ReleaseHandle();
    height_ = f.lfHeight;
    // The search ends at the first zero or at the end of the array, so a face name that fills the
    // array is not read past.
    name_ =
        UnicodeString(std::u16string(f.lfFaceName, std::find(f.lfFaceName, f.lfFaceName + LF_FACESIZE, 0)));
    style_ = TFontStyles();
    // Weights at or above FW_BOLD become bold and the others normal, so an intermediate weight is
    // not kept.
    if (f.lfWeight >= FW_BOLD)
        style_ << fsBold;
    if (f.lfItalic)
        style_ << fsItalic;
    if (f.lfUnderline)
        style_ << fsUnderline;
    if (f.lfStrikeOut)
        style_ << fsStrikeOut;
    charset_ = f.lfCharSet;
    // Quality values above fqAntialiased are lowered to it.
    quality_ = TFontQuality(std::min<BYTE>(f.lfQuality, fqAntialiased));
    // The fields were written directly and not through the setters, so listeners hear of one
    // change instead of one for each property.
    Changed();
}

void TFont::Assign(const TPersistent* source) {
    if (auto* font = dynamic_cast<const TFont*>(source)) {
        // The same face keeps its handle: a grid assigns its cell font before measuring each cell.
        if (height_ != font->height_ || name_ != font->name_ || style_ != font->style_ ||
            charset_ != font->charset_ || quality_ != font->quality_)
            ReleaseHandle();
        // The handle itself is not copied; each font owns its own, so deleting one font cannot
        // break the other.
        color_ = font->color_;
        height_ = font->height_;
        name_ = font->name_;
        style_ = font->style_;
        charset_ = font->charset_;
        quality_ = font->quality_;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

const TClassInfo& TPen::StaticClassInfo() {
    static const TClassInfo info(
        "TPen", &TGraphicsObject::StaticClassInfo(),
        {ordinal<TPen>(
             "Color", &TypeInfoTColor, clBlack, [](const TPen& p) { return p.Color(); },
             [](TPen& p, int64_t v) { p.SetColor(TColor(int32_t(v))); }),
         ordinal<TPen>(
             "Mode", &TypeInfoTPenMode, pmCopy, [](const TPen& p) { return p.Mode(); },
             [](TPen& p, int64_t v) { p.SetMode(TPenMode(v)); }),
         ordinal<TPen>(
             "Style", &TypeInfoTPenStyle, psSolid, [](const TPen& p) { return p.Style(); },
             [](TPen& p, int64_t v) { p.SetStyle(TPenStyle(v)); }),
         ordinal<TPen>(
             "Width", &TypeInfoInteger, 1, [](const TPen& p) { return p.Width(); },
             [](TPen& p, int64_t v) { p.SetWidth(int(v)); })});
    return info;
}

TPen::TPen() = default;

TPen::~TPen() {
    ReleaseHandle();
}

void TPen::ReleaseHandle() {
    if (handle_)
        DeleteObject(handle_);
    handle_ = nullptr;
}

void TPen::SetMode(TPenMode mode) {
    if (mode_ == mode)
        return;
    // Keeping the handle is enough here, because RequireState sets the mix mode each time it
    // prepares the context.
    mode_ = mode; // the mix mode belongs to the context, not to the GDI pen
    Changed();
}

HPEN TPen::Handle() {
    if (!handle_) {
        static constexpr int styles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                         PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        // The table follows the order of TPenStyle. The clamp guards the index, since a streamed
        // property value is cast to the enumeration without a check.
        int style = styles[std::clamp<int>(style_, psSolid, psInsideFrame)];
        // CreatePen draws dashes and dots at a width of one pixel; a dashed pen 3 pixels wide
        // would come out solid.
        if (width_ > 1 && style != PS_SOLID && style != PS_NULL && style != PS_INSIDEFRAME) {
            // A wide styled pen is a geometric one, as the VCL makes it.
            LOGBRUSH brush{BS_SOLID, rgb(color_), 0};
            handle_ = ExtCreatePen(PS_GEOMETRIC | DWORD(style), DWORD(width_), &brush, 0, nullptr);
        } else {
            handle_ = CreatePen(style, width_, rgb(color_));
        }
    }
    return handle_;
}

void TPen::Assign(const TPersistent* source) {
    if (auto* pen = dynamic_cast<const TPen*>(source)) {
        // Dropped without a comparison, unlike the font's handle, so each assignment makes a new
        // pen at the next use.
        ReleaseHandle();
        color_ = pen->color_;
        width_ = pen->width_;
        style_ = pen->style_;
        mode_ = pen->mode_;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

const TClassInfo& TBrush::StaticClassInfo() {
    static const TClassInfo info(
        "TBrush", &TGraphicsObject::StaticClassInfo(),
        {ordinal<TBrush>(
             "Color", &TypeInfoTColor, clWhite, [](const TBrush& b) { return b.Color(); },
             [](TBrush& b, int64_t v) { b.SetColor(TColor(int32_t(v))); }),
         ordinal<TBrush>(
             "Style", &TypeInfoTBrushStyle, bsSolid, [](const TBrush& b) { return b.Style(); },
             [](TBrush& b, int64_t v) { b.SetStyle(TBrushStyle(v)); })});
    return info;
}

TBrush::TBrush() = default;

TBrush::~TBrush() {
    // The GDI brush belongs to this object; the pattern bitmap does not, and must exist for as
    // long as the brush may still build a handle from it.
    ReleaseHandle();
}

void TBrush::ReleaseHandle() {
    if (handle_)
        DeleteObject(handle_);
    handle_ = nullptr;
}

HBRUSH TBrush::Handle() {
    if (!handle_) {
        // A pattern bitmap wins over style and colour. One that is empty has no handle, and the
        // brush falls back to its style.
        if (bitmap_ && bitmap_->Handle()) {
            handle_ = CreatePatternBrush(bitmap_->Handle());
        } else if (style_ == bsSolid) {
            handle_ = CreateSolidBrush(rgb(color_));
        } else if (style_ == bsClear) {
            LOGBRUSH none{BS_NULL, 0, 0};
            // A clear brush still needs an object to select; the null brush fills nothing, so
            // shapes show what lies below them.
            handle_ = CreateBrushIndirect(&none);
        } else {
            // The hatch constants start at 0 in the same order as these styles: bsHorizontal gives
            // 0, bsCross gives 4 and bsDiagCross gives 5.
            handle_ = CreateHatchBrush(int(style_) - int(bsHorizontal), rgb(color_));
        }
    }
    return handle_;
}

void TBrush::Assign(const TPersistent* source) {
    if (auto* brush = dynamic_cast<const TBrush*>(source)) {
        ReleaseHandle();
        color_ = brush->color_;
        style_ = brush->style_;
        // The pointer is copied, so both brushes refer to the same bitmap.
        bitmap_ = brush->bitmap_;
        Changed();
        return;
    }
    TGraphicsObject::Assign(source);
}

// ---- Canvas

const TClassInfo& TCanvas::StaticClassInfo() {
    static const TClassInfo info("TCanvas", &TPersistent::StaticClassInfo());
    return info;
}

TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {}

TCanvas::~TCanvas() {
    // The context gets its own objects back before the members are destroyed, since they delete
    // handles that may still be selected in it.
    SetHandle(nullptr);
}

HDC TCanvas::Handle() {
    RequireState(); // a caller drawing on the context directly gets the canvas's objects, as in the VCL
    return dc_;
}

// Gives the context without selecting font, pen and brush, creating it on first demand. Moving the
// pen and asking for its position need no more than this.
HDC TCanvas::HandleOnly() {
    if (!dc_)
        CreateHandle();
    return dc_;
}

// The canvas borrows the context: replacing it restores the old one but does not delete it.
// Whoever created the context must do that afterwards.
void TCanvas::SetHandle(HDC dc) {
    if (dc_ == dc)
        return;
    if (dc_) {
        // Give the context back its own objects, so nothing of ours stays selected in it.
        if (originalFont_)
            SelectObject(dc_, originalFont_);
        if (originalPen_)
            SelectObject(dc_, originalPen_);
        if (originalBrush_)
            SelectObject(dc_, originalBrush_);
    }
    dc_ = dc;
    // Remembered before the canvas selects anything, because these are the objects to put back
    // when the context is given up.
    originalFont_ = dc ? GetCurrentObject(dc, OBJ_FONT) : nullptr;
    originalPen_ = dc ? GetCurrentObject(dc, OBJ_PEN) : nullptr;
    originalBrush_ = dc ? GetCurrentObject(dc, OBJ_BRUSH) : nullptr;
}

void TCanvas::RequireState() {
    // Listed in the order of TPenMode, which serves as the index at the end of this method.
    static constexpr int rops[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                   R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                   R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                   R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    HDC dc = HandleOnly();
    if (!dc)
        return;
    // Selected anew on each call, because a changed property may have replaced a handle since the
    // last one. Unchanged objects return the handle they already have.
    SelectObject(dc, font_->Handle());
    SelectObject(dc, pen_->Handle());
    SelectObject(dc, brush_->Handle());
    SetTextColor(dc, rgb(font_->Color()));
    if (brush_->Style() == bsSolid) {
        // With a solid brush, text gets a filled background in the brush's colour.
        SetBkColor(dc, rgb(brush_->Color()));
        SetBkMode(dc, OPAQUE);
    } else {
        // Hatches and clear brushes draw over what is there, as the VCL sets them up.
        SetBkColor(dc, ~rgb(brush_->Color()) & 0xFFFFFF);
        SetBkMode(dc, TRANSPARENT);
    }
    SetROP2(dc, rops[std::clamp<int>(pen_->Mode(), pmBlack, pmNotXor)]);
}

TPoint TCanvas::PenPos() {
    POINT p{0, 0};
    // The point stays (0, 0) if the position cannot be read.
    GetCurrentPositionEx(HandleOnly(), &p);
    return TPoint(p);
}

void TCanvas::SetPenPos(const TPoint& position) {
    MoveTo(position.x, position.y);
}

void TCanvas::MoveTo(int x, int y) {
    MoveToEx(HandleOnly(), x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    ::LineTo(Handle(), x, y);
    if (OnChange)
        OnChange(this);
}

namespace {

std::vector<POINT> windowsPoints(const std::vector<TPoint>& points) {
    return std::vector<POINT>(points.begin(), points.end());
}

} // namespace

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    auto p = windowsPoints(points);
    ::Polyline(Handle(), p.data(), int(p.size()));
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    auto p = windowsPoints(points);
    ::Polygon(Handle(), p.data(), int(p.size()));
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    ::Rectangle(Handle(), left, top, right, bottom);
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int width, int height) {
    ::RoundRect(Handle(), left, top, right, bottom, width, height);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    ::Ellipse(Handle(), left, top, right, bottom);
}

void TCanvas::FillRect(const TRect& rect) {
    ::FillRect(Handle(), &rect, brush_->Handle());
}

void TCanvas::FrameRect(const TRect& rect) {
    ::FrameRect(Handle(), &rect, brush_->Handle());
}

void TCanvas::DrawFocusRect(const TRect& rect) {
    ::DrawFocusRect(Handle(), &rect);
}

void TCanvas::TextOut(int x, int y, const UnicodeString& text) {
    ExtTextOutW(Handle(), x, y, 0, nullptr, text.c_str(), UINT(text.size()), nullptr);
    // The pen moves to the end of the text, so the next piece can follow on: text 30 pixels wide
    // written at x = 10 leaves it at 40.
    MoveTo(x + TextWidth(text), y);
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const UnicodeString& text) {
    // The text is clipped to the rectangle. Unless the brush is clear, the whole rectangle is
    // first filled with the background colour that RequireState has set.
    UINT options = ETO_CLIPPED | (brush_->Style() != bsClear ? ETO_OPAQUE : 0);
    ExtTextOutW(Handle(), x, y, options, &rect, text.c_str(), UINT(text.size()), nullptr);
}

TSize TCanvas::TextExtent(const UnicodeString& text) {
    SIZE size{0, 0};
    // Handle() and not HandleOnly(), so the canvas's current font is selected when the text is
    // measured.
    GetTextExtentPoint32W(Handle(), text.c_str(), int(text.size()), &size);
    return TSize(size);
}

int TCanvas::TextWidth(const UnicodeString& text) {
    return TextExtent(text).cx;
}

int TCanvas::TextHeight(const UnicodeString& text) {
    return TextExtent(text).cy;
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (graphic && !graphic->Empty())
        graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
    if (graphic && !graphic->Empty())
        graphic->Draw(this, rect);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
    if (!source)
        return;
    // Both contexts are prepared by their own canvases, but the raster operation is the
    // destination's CopyMode. Differing rectangle sizes stretch the picture.
    StretchBlt(Handle(), dest.left, dest.top, dest.Width(), dest.Height(), source->Handle(), sourceRect.left,
               sourceRect.top, sourceRect.Width(), sourceRect.Height(), CopyMode);
}

TRect TCanvas::ClipRect() {
    RECT r{0, 0, 0, 0};
    GetClipBox(Handle(), &r);
    return TRect(r);
}

TColor TCanvas::GetPixel(int x, int y) {
    COLORREF c = ::GetPixel(Handle(), x, y);
    // A point outside the clipping region has no colour and is reported as clNone.
    return c == CLR_INVALID ? clNone : TColor(int32_t(c));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
    ::SetPixel(Handle(), x, y, rgb(color));
}

// ---- Graphics

namespace {

cairo_status_t readStream(void* closure, unsigned char* data, unsigned int length) {
    auto* stream = static_cast<TStream*>(closure);
    // Cairo expects exactly the length it asked for, so a short read counts as an error and ends
    // as an exception in readPng.
    return stream->Read(data, length) == int64_t(length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_READ_ERROR;
}

cairo_status_t writeStream(void* closure, const unsigned char* data, unsigned int length) {
    auto* stream = static_cast<TStream*>(closure);
    return stream->Write(data, length) == int64_t(length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// A PNG from the stream as a premultiplied ARGB surface; raises EInvalidGraphic when it is none.
cairo_surface_t* readPng(TStream* stream) {
    if (!stream)
        throw EInvalidGraphic(u"No stream to read an image from");
    cairo_surface_t* png = cairo_image_surface_create_from_png_stream(readStream, stream);
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns a surface object even when decoding fails, and it has to be released
        // before the exception leaves.
        cairo_surface_destroy(png);
        throw EInvalidGraphic(u"The data is not a PNG image");
    }
    int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
    // A PNG may decode to another pixel format, for example one without alpha. Redrawing it gives
    // the rest of the code one layout to rely on, and the caller owns the new surface.
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, png, 0, 0);
    // The source operator replaces the target pixels, alpha included, instead of blending onto
    // them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(png);
    cairo_surface_flush(argb);
    return argb;
}

void writePng(cairo_surface_t* surface, TStream* stream) {
    if (!stream)
        throw EInvalidGraphic(u"No stream to write an image to");
    // Finishes pending drawing, so the pixels in memory are complete when they are encoded.
    cairo_surface_flush(surface);
    if (cairo_surface_write_to_png_stream(surface, writeStream, stream) != CAIRO_STATUS_SUCCESS)
        throw EInvalidGraphic(u"The image could not be written");
}

uint32_t* pixelsOf(cairo_surface_t* surface, int& stride) {
    // Cairo counts the stride in bytes; dividing by 4 gives pixels, so a row starts at y * stride
    // in the returned array.
    stride = cairo_image_surface_get_stride(surface) / 4;
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
}

// A white bitmap of the size.
HBITMAP whiteBitmap(int width, int height) {
    // The product is formed in size_t, so it does not overflow int for large sizes.
    std::vector<uint32_t> white(size_t(width) * size_t(height), 0xFFFFFFFFu);
    return CreateBitmap(width, height, 1, 32, white.data());
}

// Draws premultiplied ARGB pixels onto a context by blending.
void blendPixels(HDC target, const TRect& rect, const uint32_t* pixels, int width, int height) {
    // AlphaBlend reads from a context, so the pixels go through a temporary bitmap. The rows must
    // be packed without padding.
    HBITMAP bitmap = CreateBitmap(width, height, 1, 32, pixels);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(source, bitmap);
    // The constant alpha of 255 leaves the blending to each pixel's own alpha. AC_SRC_ALPHA
    // expects premultiplied colours, which both callers supply. A rectangle of another size
    // stretches the image.
    AlphaBlend(target, rect.left, rect.top, rect.Width(), rect.Height(), source, 0, 0, width, height,
               BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    // The bitmap has to leave the context before either is deleted.
    SelectObject(source, previous);
    DeleteDC(source);
    DeleteObject(bitmap);
}

} // namespace

const TClassInfo& TGraphic::StaticClassInfo() {
    static const TClassInfo info("TGraphic", &TPersistent::StaticClassInfo());
    return info;
}

void TGraphic::Changed() {
    if (OnChange)
        OnChange(this);
}

void TGraphic::SetTransparent(bool transparent) {
    if (transparent_ == transparent)
        return;
    transparent_ = transparent;
    Changed();
}

void TGraphic::LoadFromFile(const UnicodeString& fileName) {
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    // Decoding must begin at the first byte, wherever loading left the position.
    stream.SetPosition(0);
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const UnicodeString& fileName) {
    TMemoryStream stream;
    // The image is encoded in memory first, so an encoding error is raised before the file is
    // touched.
    SaveToStream(&stream);
    stream.SaveToFile(fileName);
}

// The canvas of a bitmap: a memory context with the bitmap selected.
class TBitmapCanvas : public TCanvas {
public:
    // The bitmap owns this canvas and destroys it first, so a plain reference stays valid.
    explicit TBitmapCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
    ~TBitmapCanvas() override {
        HDC dc = own_;
        // Order matters: the base gives back font, pen and brush, then the original bitmap returns
        // to the context, and then the context is deleted. Skipping the second step would leave
        // the owner's bitmap selected when it is deleted.
        SetHandle(nullptr);
        if (dc) {
            SelectObject(dc, original_);
            DeleteDC(dc);
        }
    }
    void Select(HBITMAP bitmap) {
        // Null puts the context's original bitmap back. Without a context there is nothing to do,
        // because CreateHandle selects the current bitmap later.
        if (own_)
            SelectObject(own_, bitmap ? bitmap : original_);
    }

protected:
    void CreateHandle() override {
        own_ = CreateCompatibleDC(nullptr);
        // Read before the selection below replaces it; the destructor needs it.
        original_ = GetCurrentObject(own_, OBJ_BITMAP);
        if (bitmap_.handle_)
            SelectObject(own_, bitmap_.handle_);
        SetHandle(own_);
    }

private:
    TBitmap& bitmap_;
    HDC own_ = nullptr;
    HGDIOBJ original_ = nullptr;
};

const TClassInfo& TBitmap::StaticClassInfo() {
    static const TClassInfo info("TBitmap", &TGraphic::StaticClassInfo());
    return info;
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height) {
    SetSize(width, height);
}

TBitmap::~TBitmap() {
    // The canvas must go first, since its context still has the bitmap selected.
    canvas_.reset();
    if (handle_)
        DeleteObject(handle_);
}

// Takes ownership of the new bitmap. It is selected into an existing canvas before the old one is
// deleted, so a pointer to the canvas stays usable across size changes and loads. Listeners are
// told last, when handle and size agree.
void TBitmap::Replace(HBITMAP bitmap, int width, int height) {
    if (canvas_)
        static_cast<TBitmapCanvas&>(*canvas_).Select(bitmap);
    if (handle_)
        DeleteObject(handle_);
    handle_ = bitmap;
    width_ = bitmap ? width : 0;
    height_ = bitmap ? height : 0;
    Changed();
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // An equal size keeps the pixels, so callers that want a blank bitmap set the size to 0 first.
    if (width == width_ && height == height_)
        return;
    // One zero dimension is enough to empty the bitmap.
    if (width == 0 || height == 0) {
        Replace(nullptr, 0, 0);
        return;
    }
    // New area is white and the old pixels stay at the top left: going from 10 by 10 to 20 by 5
    // keeps 10 columns and 5 rows.
    HBITMAP resized = whiteBitmap(width, height);
    if (handle_) {
        int ow, oh, ostride, nw, nh, nstride;
        uint32_t* from = win::bitmapBits(handle_, &ow, &oh, &ostride);
        uint32_t* to = win::bitmapBits(resized, &nw, &nh, &nstride);
        // Copied row by row, because the two bitmaps may have different strides.
        for (int y = 0; y < std::min(oh, nh); ++y)
            std::memcpy(to + size_t(y) * size_t(nstride), from + size_t(y) * size_t(ostride),
                        size_t(std::min(ow, nw)) * 4);
    }
    Replace(resized, width, height);
}

TColor TBitmap::TransparentColor() const {
    // An explicit colour is returned as set. With clDefault, the bottom left pixel decides.
    if (transparentColor_ != clDefault || !handle_)
        return transparentColor_;
    int w, h, stride;
    uint32_t* bits = win::bitmapBits(handle_, &w, &h, &stride);
    uint32_t p = bits[size_t(h - 1) * size_t(stride)];
    // A pixel holds red in its high colour byte and a TColor holds it in the low one, so red and
    // blue are swapped: pixel 0xFF0000 gives colour 0x0000FF.
    return TColor(int32_t(win::swapRedBlue(p) & 0xFFFFFFu));
}

TCanvas* TBitmap::Canvas() {
    if (!canvas_)
        canvas_ = std::make_unique<TBitmapCanvas>(*this);
    return canvas_.get();
}

uint32_t* TBitmap::ScanLine(int row) {
    // An empty bitmap has no rows, so any index fails here.
    if (!handle_ || row < 0 || row >= height_)
        throw EInvalidGraphic(u"Scan line index out of range");
    int w, h, stride;
    uint32_t* bits = win::bitmapBits(handle_, &w, &h, &stride);
    // Points into the live pixels; it becomes invalid when the bitmap is resized, loaded or
    // assigned.
    return bits + size_t(row) * size_t(stride);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
    if (!canvas || !handle_)
        return;
    if (!transparent_) {
        // The opaque path honours the target's CopyMode; the transparent one below blends and
        // takes no notice of it.
        StretchBlt(canvas->Handle(), rect.left, rect.top, rect.Width(), rect.Height(), Canvas()->Handle(), 0,
                   0, width_, height_, canvas->CopyMode);
        return;
    }
    // Transparent: the pixels of the transparent colour become fully transparent, the rest opaque.
    COLORREF key = COLORREF(ColorToRGB(TransparentColor())) & 0xFFFFFF;
    // Brought into pixel order with full alpha, to match the form in which each pixel is compared
    // below: the colour 0xFF0000, blue, becomes 0xFF0000FF.
    uint32_t keyPixel = 0xFF000000u | win::swapRedBlue(key);
    std::vector<uint32_t> pixels(size_t(width_) * size_t(height_));
    for (int y = 0; y < height_; ++y) {
        const uint32_t* row = ScanLine(y);
        for (int x = 0; x < width_; ++x) {
            // The top byte of a bitmap pixel carries no meaning here, so it is set to opaque
            // before the comparison. The key colour then becomes 0, which is fully transparent in
            // premultiplied form.
            uint32_t p = row[x] | 0xFF000000u;
            pixels[size_t(y) * size_t(width_) + size_t(x)] = p == keyPixel ? 0 : p;
        }
    }
    blendPixels(canvas->Handle(), rect, pixels.data(), width_, height_);
}

void TBitmap::LoadFromStream(TStream* stream) {
    // Decoding comes first, so an exception for bad data leaves the present bitmap unchanged.
    cairo_surface_t* png = readPng(stream);
    int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
    // A bitmap is opaque: translucent pixels are laid over white.
    cairo_surface_t* opaque = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(opaque);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(opaque);
    int stride;
    uint32_t* bits = pixelsOf(opaque, stride);
    // CreateBitmap takes rows of width * 4 bytes, so padding at the end of the cairo rows must be
    // left out.
    std::vector<uint32_t> packed(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(packed.data() + size_t(y) * size_t(width), bits + size_t(y) * size_t(stride),
                    size_t(width) * 4);
    cairo_surface_destroy(opaque);
    cairo_surface_destroy(png);
    Replace(CreateBitmap(width, height, 1, 32, packed.data()), width, height);
}

void TBitmap::SaveToStream(TStream* stream) {
    if (!handle_)
        throw EInvalidGraphic(u"An empty bitmap cannot be written");
    int w, h, stride;
    uint32_t* bits = win::bitmapBits(handle_, &w, &h, &stride);
    // The surface is a view of the bitmap's own memory, not a copy. The RGB24 format ignores the
    // top byte, so the file is opaque, and the stride is turned back into bytes.
    cairo_surface_t* view = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bits),
                                                                CAIRO_FORMAT_RGB24, w, h, stride * 4);
    try {
        writePng(view, stream);
    } catch (...) {
        // The view is released on the failing path as well; that frees the surface and not the
        // bitmap's pixels.
        cairo_surface_destroy(view);
        throw;
    }
    cairo_surface_destroy(view);
}

void TBitmap::Assign(const TPersistent* source) {
    if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        if (bitmap == this)
            return;
        transparent_ = bitmap->transparent_;
        transparentColor_ = bitmap->transparentColor_;
        pixelFormat_ = bitmap->pixelFormat_;
        if (!bitmap->handle_) {
            Replace(nullptr, 0, 0);
            return;
        }
        int w, h, stride;
        uint32_t* bits = win::bitmapBits(bitmap->handle_, &w, &h, &stride);
        // The pixels are copied, so later drawing on one bitmap does not show in the other.
        std::vector<uint32_t> packed(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(packed.data() + size_t(y) * size_t(w), bits + size_t(y) * size_t(stride),
                        size_t(w) * 4);
        Replace(CreateBitmap(w, h, 1, 32, packed.data()), w, h);
        return;
    }
    if (auto* png = dynamic_cast<const TPngImage*>(source)) {
        // Emptying first forces a fresh white bitmap. With an equal size the second call would
        // return early, and the old pixels would show through the translucent parts of the PNG.
        SetSize(0, 0);
        SetSize(png->Width(), png->Height());
        if (!Empty())
            const_cast<TPngImage*>(png)->Draw(Canvas(), Bounds(0, 0, width_, height_));
        return;
    }
    TGraphic::Assign(source);
}

// Access to a PNG image's surface.
class TPngAccess {
public:
    static cairo_surface_t* surface(const TPngImage& image) {
        return static_cast<cairo_surface_t*>(image.surface_);
    }
    // Takes ownership of the surface, releases the previous one and keeps the size fields in step.
    // It must not be given the surface the image already holds, which would be destroyed and then
    // stored.
    static void set(TPngImage& image, cairo_surface_t* surface) {
        if (image.surface_)
            cairo_surface_destroy(static_cast<cairo_surface_t*>(image.surface_));
        image.surface_ = surface;
        image.width_ = surface ? cairo_image_surface_get_width(surface) : 0;
        image.height_ = surface ? cairo_image_surface_get_height(surface) : 0;
    }
};

const TClassInfo& TPngImage::StaticClassInfo() {
    static const TClassInfo info("TPngImage", &TGraphic::StaticClassInfo());
    return info;
}

TPngImage::TPngImage() {
    transparent_ = true;
}

TPngImage::~TPngImage() {
    TPngAccess::set(*this, nullptr);
}

void TPngImage::SetSize(int width, int height) {
    // Either dimension at zero or below empties the image.
    if (width <= 0 || height <= 0) {
        TPngAccess::set(*this, nullptr);
    } else {
        // A new cairo surface starts fully transparent, so unlike a bitmap the image loses its old
        // pixels.
        TPngAccess::set(*this, cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    }
    Changed();
}

uint32_t TPngImage::Pixel(int x, int y) const {
    cairo_surface_t* s = TPngAccess::surface(*this);
    // Outside the image the answer is 0, fully transparent; the image list relies on this to pad
    // sources smaller than a cell.
    if (!s || x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    cairo_surface_flush(s);
    int stride;
    uint32_t p = pixelsOf(s, stride)[size_t(y) * size_t(stride) + size_t(x)];
    uint32_t a = p >> 24;
    // A fully transparent pixel has no colour to recover, and the division below would be by zero.
    if (a == 0)
        return 0;
    auto channel = [&](int shift) {
        // Undoes the premultiplication with rounding: a stored 64 at alpha 128 gives (64 * 255 +
        // 64) / 128 = 128. The limit covers stored channels larger than their alpha.
        return std::min<uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a);
    };
    return (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

void TPngImage::SetPixel(int x, int y, uint32_t argb) {
    cairo_surface_t* s = TPngAccess::surface(*this);
    if (!s || x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    cairo_surface_flush(s);
    int stride;
    uint32_t a = argb >> 24;
    auto channel = [&](int shift) {
        // Takes plain colour and stores it premultiplied: 128 at alpha 128 gives (128 * 128 + 127)
        // / 255 = 64, which Pixel turns back into 128.
        return (((argb >> shift) & 0xFF) * a + 127) / 255;
    };
    pixelsOf(s, stride)[size_t(y) * size_t(stride) + size_t(x)] =
        (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
    // Cairo has to be told that its pixels were changed behind its back, or it may go on using
    // older cached data.
    cairo_surface_mark_dirty(s);
}

void TPngImage::Draw(TCanvas* canvas, const TRect& rect) {
    cairo_surface_t* s = TPngAccess::surface(*this);
    if (!canvas || !s)
        return;
    cairo_surface_flush(s);
    int stride;
    uint32_t* bits = pixelsOf(s, stride);
    // The rows are packed because blendPixels passes them to CreateBitmap, which knows nothing of
    // the cairo stride.
    std::vector<uint32_t> packed(size_t(width_) * size_t(height_));
    for (int y = 0; y < height_; ++y)
        std::memcpy(packed.data() + size_t(y) * size_t(width_), bits + size_t(y) * size_t(stride),
                    size_t(width_) * 4);
    blendPixels(canvas->Handle(), rect, packed.data(), width_, height_);
}

void TPngImage::LoadFromStream(TStream* stream) {
    // The argument is evaluated first, so data that is no PNG raises its exception before the old
    // surface is released.
    TPngAccess::set(*this, readPng(stream));
    Changed();
}

void TPngImage::SaveToStream(TStream* stream) {
    cairo_surface_t* s = TPngAccess::surface(*this);
    if (!s)
        throw EInvalidGraphic(u"An empty image cannot be written");
    writePng(s, stream);
}

void TPngImage::Assign(const TPersistent* source) {
    if (auto* png = dynamic_cast<const TPngImage*>(source)) {
        if (png == this)
            return;
        cairo_surface_t* from = TPngAccess::surface(*png);
        if (!from) {
            TPngAccess::set(*this, nullptr);
        } else {
            // A separate surface, so the two images can change independently. The source operator
            // copies the alpha unchanged.
            cairo_surface_t* copy =
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, png->width_, png->height_);
            cairo_t* cr = cairo_create(copy);
            cairo_set_source_surface(cr, from, 0, 0);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
            TPngAccess::set(*this, copy);
        }
        Changed();
        return;
    }
    if (auto* bitmap = dynamic_cast<const TBitmap*>(source)) {
        // ScanLine is not a const method, but the bitmap is just read here.
        auto* b = const_cast<TBitmap*>(bitmap);
        SetSize(b->Width(), b->Height());
        cairo_surface_t* s = TPngAccess::surface(*this);
        // An empty bitmap leaves no surface, and there are no rows to copy.
        if (s) {
            cairo_surface_flush(s);
            int stride;
            uint32_t* to = pixelsOf(s, stride);
            for (int y = 0; y < height_; ++y) {
                // Each pixel is made opaque; at full alpha the plain and the premultiplied colours
                // are equal, so it can be stored without conversion.
                const uint32_t* row = b->ScanLine(y);
                for (int x = 0; x < width_; ++x)
                    to[size_t(y) * size_t(stride) + size_t(x)] = row[x] | 0xFF000000u;
            }
            cairo_surface_mark_dirty(s);
        }
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TPngImage::AssignTo(TPersistent* dest) const {
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        // The conversion is in TBitmap::Assign, which handles PNG images itself and so does not
        // come back here.
        bitmap->Assign(this);
        return;
    }
    TGraphic::AssignTo(dest);
}

// ---- Pictures

const TClassInfo& TPicture::StaticClassInfo() {
    static const TClassInfo info("TPicture", &TPersistent::StaticClassInfo());
    return info;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
    if (OnChange)
        OnChange(this);
}

// The picture stores a copy, so the caller keeps its own graphic. The copy is complete before the
// old graphic is replaced, which makes it possible to pass in the picture's own graphic, and an
// unsupported class raises before anything changes.
void TPicture::SetGraphic(TGraphic* graphic) {
    std::unique_ptr<TGraphic> copy;
    if (dynamic_cast<TBitmap*>(graphic))
        copy = std::make_unique<TBitmap>();
    else if (dynamic_cast<TPngImage*>(graphic))
        copy = std::make_unique<TPngImage>();
    else if (graphic)
        throw EInvalidGraphic(u"Unsupported graphic class " + UnicodeString::fromUtf8(graphic->ClassName()));
    if (copy)
        copy->Assign(graphic);
    graphic_ = std::move(copy);
    Changed();
}

TBitmap* TPicture::Bitmap() {
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get()))
        return bitmap;
    // A held graphic of another class is turned into a bitmap for good: a PNG is laid over white
    // and loses its transparency, and earlier pointers to it become invalid.
    auto bitmap = std::make_unique<TBitmap>();
    if (graphic_)
        bitmap->Assign(graphic_.get());
    graphic_ = std::move(bitmap);
    Changed();
    return static_cast<TBitmap*>(graphic_.get());
}

void TPicture::LoadFromFile(const UnicodeString& fileName) {
    // Images of the system are PNG files; a picture holds them with their transparency.
    auto image = std::make_unique<TPngImage>();
    // Loaded before it replaces the current graphic, so a failed load keeps the old picture.
    image->LoadFromFile(fileName);
    graphic_ = std::move(image);
    Changed();
}

void TPicture::SaveToFile(const UnicodeString& fileName) {
    if (!graphic_)
        throw EInvalidGraphic(u"An empty picture cannot be written");
    graphic_->SaveToFile(fileName);
}

void TPicture::Assign(const TPersistent* source) {
    if (!source) {
        SetGraphic(nullptr);
        return;
    }
    if (auto* picture = dynamic_cast<const TPicture*>(source)) {
        SetGraphic(picture->graphic_.get());
        return;
    }
    if (auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        // SetGraphic reads its argument as the source of a copy, so dropping const does not change
        // the caller's object.
        SetGraphic(const_cast<TGraphic*>(graphic));
        return;
    }
    TPersistent::Assign(source);
}

// ---- Image lists

const TClassInfo& TCustomImageList::StaticClassInfo() {
    // Both properties go through SetSize, so setting either to a new value empties the list; the
    // size has to be set before images are added.
    static const TClassInfo info(
        "TCustomImageList", &TComponent::StaticClassInfo(),
        {ordinal<TCustomImageList>(
             "Height", &TypeInfoInteger, 16, [](const TCustomImageList& l) { return l.Height(); },
             [](TCustomImageList& l, int64_t v) { l.SetSize(l.Width(), int(v)); }),
         ordinal<TCustomImageList>(
             "Width", &TypeInfoInteger, 16, [](const TCustomImageList& l) { return l.Width(); },
             [](TCustomImageList& l, int64_t v) { l.SetSize(int(v), l.Height()); })});
    return info;
}

const TClassInfo& TImageList::StaticClassInfo() {
    static const TClassInfo info("TImageList", &TCustomImageList::StaticClassInfo());
    return info;
}

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::~TCustomImageList() = default;

void TCustomImageList::Changed() {
    if (OnChange)
        OnChange(this);
}

void TCustomImageList::SetSize(int width, int height) {
    // At least 1, because the width is a divisor when images are cut into cells.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    // Every image in the list must have the list's size, and those cut to the old size no longer
    // fit.
    images_.clear();
    Changed();
}

namespace {

// Cuts an image into cells of the list's size, left to right (a strip gives several images); each
// pixel's alpha comes from the rule given.
template <class Alpha>
std::vector<std::unique_ptr<TPngImage>> cells(TPngImage& source, int width, int height, Alpha alpha) {
    std::vector<std::unique_ptr<TPngImage>> out;
    // With 16 pixel cells, a source 48 wide gives 3 images and one 40 wide gives 2, its last 8
    // columns unused. A source narrower than a cell still gives one.
    int count = std::max(1, source.Width() / width);
    for (int i = 0; i < count; ++i) {
        auto cell = std::make_unique<TPngImage>();
        cell->SetSize(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Column 5 of cell 2 at width 16 is source column 37. The rule receives source
                // coordinates, so a mask lines up with the whole strip and not with the single
                // cell.
                int sx = i * width + x;
                uint32_t p = source.Pixel(sx, y);
                // Pixel returns plain colours and SetPixel premultiplies them again, so the rule
                // works on colours as they appear.
                cell->SetPixel(x, y, alpha(sx, y, p));
            }
        out.push_back(std::move(cell));
    }
    return out;
}

} // namespace

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
    if (!image || image->Empty())
        return -1;
    TPngImage source;
    source.Assign(image);
    // A strip adds several images; the caller gets the index of the first, and the rest follow it.
    int first = Count();
    for (auto& cell : cells(source, width_, height_, [&](int x, int y, uint32_t p) {
             // A mask pixel that is not black makes the image pixel transparent and a black one
             // keeps it. Parts of the image beyond the mask's edges are kept.
             if (mask && x < mask->Width() && y < mask->Height() && (mask->ScanLine(y)[x] & 0xFFFFFF) != 0)
                 return uint32_t(0);
             return p;
         }))
        images_.push_back(std::move(cell));
    Changed();
    return first;
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
    if (!image || image->Empty())
        return -1;
    TPngImage source;
    source.Assign(image);
    COLORREF key = COLORREF(ColorToRGB(maskColor)) & 0xFFFFFF;
    // Assigning from a bitmap made each source pixel opaque, so the key needs full alpha too, or
    // no pixel would equal it.
    uint32_t keyPixel = 0xFF000000u | win::swapRedBlue(key);
    int first = Count();
    for (auto& cell :
         cells(source, width_, height_, [&](int, int, uint32_t p) { return p == keyPixel ? 0u : p; }))
        images_.push_back(std::move(cell));
    Changed();
    return first;
}

int TCustomImageList::AddPng(TPngImage* image) {
    if (!image || image->Empty())
        return -1;
    int first = Count();
    // A PNG brings its own transparency, so the pixels pass through unchanged.
    for (auto& cell : cells(*image, width_, height_, [](int, int, uint32_t p) { return p; }))
        images_.push_back(std::move(cell));
    Changed();
    return first;
}

void TCustomImageList::Delete(int index) {
    if (index < 0 || index >= Count())
        throw EInvalidGraphic(u"Image index out of range");
    // Later images move down by one, so indexes above this one change their meaning.
    images_.erase(images_.begin() + index);
    Changed();
}

void TCustomImageList::Clear() {
    images_.clear();
    Changed();
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
    // A bad index draws nothing, whereas Delete raises for it; an index of -1 can therefore stand
    // for no image.
    if (!canvas || index < 0 || index >= Count())
        return;
    TPngImage* image = images_[size_t(index)].get();
    if (enabled) {
        canvas->Draw(x, y, image);
        return;
    }
    // Grey at half its opacity: the image fades into whatever it lies on, paler on a light background
    // and darker on a dark one, so that it reads as disabled on both.
    TPngImage grey;
    grey.SetSize(width_, height_);
    for (int py = 0; py < height_; ++py)
        for (int px = 0; px < width_; ++px) {
            uint32_t p = image->Pixel(px, py);
            // The weights add up to 100, so white stays 255, while pure red gives 255 * 30 / 100 =
            // 76.
            uint32_t luminance = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
            // An opaque pixel ends at alpha 127, and a transparent one stays transparent.
            uint32_t alpha = (p >> 24) / 2;
            grey.SetPixel(px, py, (alpha << 24) | (luminance << 16) | (luminance << 8) | luminance);
        }
    canvas->Draw(x, y, &grey);
}

bool TCustomImageList::GetBitmap(int index, TBitmap* image) {
    if (!image || index < 0 || index >= Count())
        return false;
    // Emptied first so that the bitmap starts white even if it already has this size; transparent
    // parts of the image then show white and not older pixels.
    image->SetSize(0, 0);
    image->SetSize(width_, height_);
    Draw(image->Canvas(), 0, 0, index);
    return true;
}
