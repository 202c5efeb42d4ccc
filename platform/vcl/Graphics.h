// The VCL's graphics: colours, fonts, pens and brushes as GDI objects that notify their owner when they
// change, the canvas over a device context, and the images (bitmaps, PNG images, pictures, image lists)
// as cairo surfaces.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/Types.h"
#include "platform/win/Gdi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A colour word: red in the low byte; a high byte of 0xFF names a system colour by its index.
enum TColor : int32_t { clMinColor = INT32_MIN, clMaxColor = INT32_MAX };

inline constexpr TColor TColorOf(uint32_t value) {
    return TColor(int32_t(value));
}

inline constexpr TColor clBlack = TColorOf(0x000000);
inline constexpr TColor clMaroon = TColorOf(0x000080);
inline constexpr TColor clGreen = TColorOf(0x008000);
inline constexpr TColor clOlive = TColorOf(0x008080);
inline constexpr TColor clNavy = TColorOf(0x800000);
inline constexpr TColor clPurple = TColorOf(0x800080);
inline constexpr TColor clTeal = TColorOf(0x808000);
inline constexpr TColor clGray = TColorOf(0x808080);
inline constexpr TColor clSilver = TColorOf(0xC0C0C0);
inline constexpr TColor clRed = TColorOf(0x0000FF);
inline constexpr TColor clLime = TColorOf(0x00FF00);
inline constexpr TColor clYellow = TColorOf(0x00FFFF);
inline constexpr TColor clBlue = TColorOf(0xFF0000);
inline constexpr TColor clFuchsia = TColorOf(0xFF00FF);
inline constexpr TColor clAqua = TColorOf(0xFFFF00);
inline constexpr TColor clWhite = TColorOf(0xFFFFFF);
inline constexpr TColor clLtGray = clSilver;
inline constexpr TColor clDkGray = clGray;
inline constexpr TColor clMoneyGreen = TColorOf(0xC0DCC0);
inline constexpr TColor clSkyBlue = TColorOf(0xF0CAA6);
inline constexpr TColor clCream = TColorOf(0xF0FBFF);
inline constexpr TColor clMedGray = TColorOf(0xA4A0A0);
inline constexpr TColor clNone = TColorOf(0x1FFFFFFF);
inline constexpr TColor clDefault = TColorOf(0x20000000);

inline constexpr uint32_t clSystemColor = 0xFF000000u;
inline constexpr TColor clScrollBar = TColorOf(clSystemColor | COLOR_SCROLLBAR);
inline constexpr TColor clBackground = TColorOf(clSystemColor | COLOR_BACKGROUND);
inline constexpr TColor clActiveCaption = TColorOf(clSystemColor | COLOR_ACTIVECAPTION);
inline constexpr TColor clInactiveCaption = TColorOf(clSystemColor | COLOR_INACTIVECAPTION);
inline constexpr TColor clMenu = TColorOf(clSystemColor | COLOR_MENU);
inline constexpr TColor clWindow = TColorOf(clSystemColor | COLOR_WINDOW);
inline constexpr TColor clWindowFrame = TColorOf(clSystemColor | COLOR_WINDOWFRAME);
inline constexpr TColor clMenuText = TColorOf(clSystemColor | COLOR_MENUTEXT);
inline constexpr TColor clWindowText = TColorOf(clSystemColor | COLOR_WINDOWTEXT);
inline constexpr TColor clCaptionText = TColorOf(clSystemColor | COLOR_CAPTIONTEXT);
inline constexpr TColor clActiveBorder = TColorOf(clSystemColor | COLOR_ACTIVEBORDER);
inline constexpr TColor clInactiveBorder = TColorOf(clSystemColor | COLOR_INACTIVEBORDER);
inline constexpr TColor clAppWorkSpace = TColorOf(clSystemColor | COLOR_APPWORKSPACE);
inline constexpr TColor clHighlight = TColorOf(clSystemColor | COLOR_HIGHLIGHT);
inline constexpr TColor clHighlightText = TColorOf(clSystemColor | COLOR_HIGHLIGHTTEXT);
inline constexpr TColor clBtnFace = TColorOf(clSystemColor | COLOR_BTNFACE);
inline constexpr TColor clBtnShadow = TColorOf(clSystemColor | COLOR_BTNSHADOW);
inline constexpr TColor clGrayText = TColorOf(clSystemColor | COLOR_GRAYTEXT);
inline constexpr TColor clBtnText = TColorOf(clSystemColor | COLOR_BTNTEXT);
inline constexpr TColor clInactiveCaptionText = TColorOf(clSystemColor | COLOR_INACTIVECAPTIONTEXT);
inline constexpr TColor clBtnHighlight = TColorOf(clSystemColor | COLOR_BTNHIGHLIGHT);
inline constexpr TColor cl3DDkShadow = TColorOf(clSystemColor | COLOR_3DDKSHADOW);
inline constexpr TColor cl3DLight = TColorOf(clSystemColor | COLOR_3DLIGHT);
inline constexpr TColor clInfoText = TColorOf(clSystemColor | COLOR_INFOTEXT);
inline constexpr TColor clInfoBk = TColorOf(clSystemColor | COLOR_INFOBK);
inline constexpr TColor clHotLight = TColorOf(clSystemColor | COLOR_HOTLIGHT);
inline constexpr TColor clGradientActiveCaption = TColorOf(clSystemColor | COLOR_GRADIENTACTIVECAPTION);
inline constexpr TColor clGradientInactiveCaption = TColorOf(clSystemColor | COLOR_GRADIENTINACTIVECAPTION);
inline constexpr TColor clMenuHighlight = TColorOf(clSystemColor | COLOR_MENUHILIGHT);
inline constexpr TColor clMenuBar = TColorOf(clSystemColor | COLOR_MENUBAR);

// The RGB value of a colour (a system colour resolved through the fixed table); clNone and clDefault
// are returned as they are, as the VCL does.
int32_t ColorToRGB(TColor color);
// "clRed" for a named colour, else "$00BBGGRR".
UnicodeString ColorToString(TColor color);
// A colour name or a number ("$00FF0000", "255"); raises EConvertError for anything else.
TColor StringToColor(const UnicodeString& text);
bool IdentToColor(const UnicodeString& ident, int32_t& color);
bool ColorToIdent(int32_t color, UnicodeString& ident);
extern const TTypeInfo TypeInfoTColor;

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of font styles, built as the VCL's sets are: TFontStyles() << fsBold << fsItalic.
class TFontStyles {
public:
    TFontStyles() = default;
    TFontStyles& operator<<(TFontStyle style) {
        bits_ |= 1u << style;
        return *this;
    }
    TFontStyles& operator>>(TFontStyle style) {
        bits_ &= ~(1u << style);
        return *this;
    }
    bool Contains(TFontStyle style) const { return bits_ & (1u << style); }
    bool Empty() const { return bits_ == 0; }
    uint32_t ToInt() const { return bits_; }
    static TFontStyles FromInt(uint32_t bits) {
        TFontStyles s;
        s.bits_ = bits & 0xF;
        return s;
    }
    bool operator==(const TFontStyles&) const = default;

private:
    uint32_t bits_ = 0;
};
extern const TTypeInfo TypeInfoTFontStyle;
extern const TTypeInfo TypeInfoTFontStyles;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
extern const TTypeInfo TypeInfoTPenStyle;
extern const TTypeInfo TypeInfoTPenMode;
extern const TTypeInfo TypeInfoTBrushStyle;

class TBitmap;
class TCanvas;

// A font, pen or brush: a persistent value with its GDI handle, made when asked and remade after a
// change; OnChange tells the owner (a canvas or a control).
class TGraphicsObject : public TPersistent {
public:
    std::function<void(TObject* sender)> OnChange;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Changed();
};

enum TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased };

class TFont : public TGraphicsObject {
public:
    TFont();
    ~TFont() override;

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    // Negative: the character height in pixels, as the VCL keeps it.
    int Height() const { return height_; }
    void SetHeight(int height);
    // Points at 96 pixels per inch.
    int Size() const;
    void SetSize(int points);
    const UnicodeString& Name() const { return name_; }
    void SetName(const UnicodeString& name);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    int Charset() const { return charset_; }
    void SetCharset(int charset);
    // How the text's edges are drawn (the GDI's font quality).
    TFontQuality Quality() const { return quality_; }
    void SetQuality(TFontQuality quality);
    int PixelsPerInch() const { return 96; }

    HFONT Handle();
    // Takes the values of a font handle (the canvas's context font, a system font).
    void SetHandle(HFONT font);
    void Assign(const TPersistent* source) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    void ReleaseHandle();
    TColor color_ = clWindowText;
    int height_ = -11;
    UnicodeString name_ = u"Tahoma";
    TFontStyles style_;
    int charset_ = DEFAULT_CHARSET;
    TFontQuality quality_ = fqDefault;
    HFONT handle_ = nullptr;
};

class TPen : public TGraphicsObject {
public:
    TPen();
    ~TPen() override;

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    int Width() const { return width_; }
    void SetWidth(int width);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle style);
    TPenMode Mode() const { return mode_; }
    void SetMode(TPenMode mode);

    HPEN Handle();
    void Assign(const TPersistent* source) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    void ReleaseHandle();
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
    HPEN handle_ = nullptr;
};

class TBrush : public TGraphicsObject {
public:
    TBrush();
    ~TBrush() override;

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return style_; }
    void SetStyle(TBrushStyle style);
    // A pattern bitmap (not owned); the brush paints with it while it is set.
    TBitmap* Bitmap() const { return bitmap_; }
    void SetBitmap(TBitmap* bitmap);

    HBRUSH Handle();
    void Assign(const TPersistent* source) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    void ReleaseHandle();
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
    TBitmap* bitmap_ = nullptr;
    HBRUSH handle_ = nullptr;
};

class TGraphic;

enum TCopyMode : DWORD {
    cmBlackness = BLACKNESS,
    cmDstInvert = DSTINVERT,
    cmNotSrcCopy = NOTSRCCOPY,
    cmPatCopy = PATCOPY,
    cmSrcAnd = SRCAND,
    cmSrcCopy = SRCCOPY,
    cmSrcErase = SRCERASE,
    cmSrcInvert = SRCINVERT,
    cmSrcPaint = SRCPAINT,
    cmWhiteness = WHITENESS
};

// Drawing on a device context with the canvas's font, pen and brush, which are selected into the
// context before each call, as the VCL's canvas keeps them in step.
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;

    // The device context with the canvas's font, pen and brush selected; a canvas without one asks
    // CreateHandle for it (a bitmap's canvas does).
    HDC Handle();
    void SetHandle(HDC dc);
    bool HandleAllocated() const { return dc_ != nullptr; }

    TFont* Font() const { return font_.get(); }
    TPen* Pen() const { return pen_.get(); }
    TBrush* Brush() const { return brush_.get(); }
    void SetFont(const TFont* font) { font_->Assign(font); }
    TCopyMode CopyMode = cmSrcCopy;

    TPoint PenPos();
    void SetPenPos(const TPoint& position);
    void MoveTo(int x, int y);
    // A line up to, not including, the point.
    void LineTo(int x, int y);
    void Polyline(const std::vector<TPoint>& points);
    void Polygon(const std::vector<TPoint>& points);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& rect) { Rectangle(rect.left, rect.top, rect.right, rect.bottom); }
    void RoundRect(int left, int top, int right, int bottom, int width, int height);
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& rect) { Ellipse(rect.left, rect.top, rect.right, rect.bottom); }
    // With the brush; the pen is not used.
    void FillRect(const TRect& rect);
    void FrameRect(const TRect& rect);
    void DrawFocusRect(const TRect& rect);

    // Text at a point with the font; the background is the brush's colour unless the brush is clear.
    // The pen position moves to the end of the text.
    void TextOut(int x, int y, const UnicodeString& text);
    // Text at a point, clipped to the rectangle, which is filled first unless the brush is clear.
    void TextRect(const TRect& rect, int x, int y, const UnicodeString& text);
    int TextWidth(const UnicodeString& text);
    int TextHeight(const UnicodeString& text);
    TSize TextExtent(const UnicodeString& text);

    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const TRect& rect, TGraphic* graphic);
    // Copies a rectangle of another canvas with CopyMode.
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);

    TRect ClipRect();

    // Pixels[x][y], read and written as colours.
    class PixelRef {
    public:
        PixelRef(TCanvas& canvas, int x, int y) : canvas_(canvas), x_(x), y_(y) {}
        operator TColor() const { return canvas_.GetPixel(x_, y_); }
        PixelRef& operator=(TColor color) {
            canvas_.SetPixel(x_, y_, color);
            return *this;
        }

    private:
        TCanvas& canvas_;
        int x_, y_;
    };
    class PixelColumn {
    public:
        PixelColumn(TCanvas& canvas, int x) : canvas_(canvas), x_(x) {}
        PixelRef operator[](int y) const { return PixelRef(canvas_, x_, y); }

    private:
        TCanvas& canvas_;
        int x_;
    };
    struct PixelGrid {
        TCanvas* canvas;
        PixelColumn operator[](int x) const { return PixelColumn(*canvas, x); }
    };
    PixelGrid Pixels{this};
    // clNone outside the canvas or its clipping.
    TColor GetPixel(int x, int y);
    void SetPixel(int x, int y, TColor color);

    std::function<void(TObject* sender)> OnChange;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    virtual void CreateHandle() {}
    // The context as it is, without selecting anything.
    HDC HandleOnly();
    // Selects the font, pen and brush and sets the colours and modes they imply.
    void RequireState();

private:
    HDC dc_ = nullptr;
    std::unique_ptr<TFont> font_;
    std::unique_ptr<TPen> pen_;
    std::unique_ptr<TBrush> brush_;
    HGDIOBJ originalFont_ = nullptr, originalPen_ = nullptr, originalBrush_ = nullptr;
};

// An image that can draw itself on a canvas and be read from and written to files and streams.
class TGraphic : public TPersistent {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetSize(int width, int height) = 0;
    bool Empty() const { return Width() == 0 || Height() == 0; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;

    // Files and streams hold PNG; reading raises EInvalidGraphic for anything else.
    void LoadFromFile(const UnicodeString& fileName);
    // Written through a temporary file, so a failed write keeps the previous file.
    void SaveToFile(const UnicodeString& fileName);
    virtual void LoadFromStream(TStream* stream) = 0;
    virtual void SaveToStream(TStream* stream) = 0;

    std::function<void(TObject* sender)> OnChange;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void Changed();
    bool transparent_ = false;
};

class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// A bitmap of opaque 32-bit pixels with its own canvas.
class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap() override;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }
    // Keeps the pixels that still fit; new pixels are white.
    void SetSize(int width, int height) override;
    TPixelFormat PixelFormat() const { return pixelFormat_; }
    void SetPixelFormat(TPixelFormat format) { pixelFormat_ = format; }
    // Drawn transparently, the pixels of this colour are left out (clDefault: the bottom-left pixel's).
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color) { transparentColor_ = color; }

    TCanvas* Canvas();
    HBITMAP Handle() const { return handle_; }
    // One row of pixels, 0xAARRGGBB words.
    uint32_t* ScanLine(int row);

    void Draw(TCanvas* canvas, const TRect& rect) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    void Assign(const TPersistent* source) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    friend class TBitmapCanvas;
    void Replace(HBITMAP bitmap, int width, int height);
    int width_ = 0, height_ = 0;
    HBITMAP handle_ = nullptr;
    TPixelFormat pixelFormat_ = pfDevice;
    TColor transparentColor_ = clDefault;
    std::unique_ptr<TCanvas> canvas_;
};

// A PNG image with an alpha channel, drawn by blending.
class TPngImage : public TGraphic {
public:
    TPngImage();
    ~TPngImage() override;

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetSize(int width, int height) override;
    // Straight (not premultiplied) 0xAARRGGBB.
    uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t argb);

    void Draw(TCanvas* canvas, const TRect& rect) override;
    void LoadFromStream(TStream* stream) override;
    void SaveToStream(TStream* stream) override;
    // From a bitmap (opaque) or another PNG image.
    void Assign(const TPersistent* source) override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

protected:
    void AssignTo(TPersistent* dest) const override;

private:
    friend class TPngAccess;
    int width_ = 0, height_ = 0;
    void* surface_ = nullptr; // cairo_surface_t, premultiplied
};

// Holds one graphic of any kind.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;

    TGraphic* Graphic() const { return graphic_.get(); }
    // Takes a copy of the graphic (or clears with null).
    void SetGraphic(TGraphic* graphic);
    // The graphic as a bitmap: a bitmap in its place when it holds something else.
    TBitmap* Bitmap();
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }
    void LoadFromFile(const UnicodeString& fileName);
    void SaveToFile(const UnicodeString& fileName);
    void Assign(const TPersistent* source) override;

    std::function<void(TObject* sender)> OnChange;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    void Changed();
    std::unique_ptr<TGraphic> graphic_;
};

// A list of images of one size, drawn by index.
class TCustomImageList : public TComponent {
public:
    explicit TCustomImageList(TComponent* owner = nullptr);
    ~TCustomImageList() override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Changing the size clears the list, as the VCL does.
    void SetSize(int width, int height);
    int Count() const { return int(images_.size()); }

    // Adds an image (scaled to the list's size when it differs); answers its index. With a mask bitmap,
    // the mask's non-black pixels are transparent.
    int Add(TBitmap* image, TBitmap* mask = nullptr);
    // Adds an image whose pixels of the colour are transparent.
    int AddMasked(TBitmap* image, TColor maskColor);
    // Adds an image with its own alpha.
    int AddPng(TPngImage* image);
    void Delete(int index);
    void Clear();
    // Draws an image; a disabled image is drawn greyed and half transparent.
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
    // Copies an image (on white where it is transparent) into the bitmap, sized to the list.
    bool GetBitmap(int index, TBitmap* image);

    std::function<void(TObject* sender)> OnChange;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

private:
    void Changed();
    int width_ = 16, height_ = 16;
    std::vector<std::unique_ptr<TPngImage>> images_;
};

class TImageList : public TCustomImageList {
public:
    using TCustomImageList::TCustomImageList;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
};
