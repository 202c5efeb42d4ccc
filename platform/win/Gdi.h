// GDI over cairo: device contexts on image surfaces (bitmaps and the windows' backing stores), pens,
// brushes, fonts from fontconfig, regions for clipping, text output and DrawTextW, bit-block transfers and
// the system colours, with the Windows meanings: integer pixels without antialiasing, a line leaves out
// its end point, rectangles are half-open, text backgrounds are opaque or transparent.
#pragma once

#include "platform/win/Win_system.h"

#include <filesystem>

struct HDC__;
using HDC = HDC__*;
using HGDIOBJ = void*;
struct HPEN__;
using HPEN = HPEN__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HRGN__;
using HRGN = HRGN__*;

#define LF_FACESIZE 32
struct LOGFONTW {
    LONG lfHeight; // negative: the character (em) height in pixels; positive: the cell height
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    uintptr_t lbHatch;
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define PS_ALTERNATE 8
#define PS_STYLE_MASK 0x0000000F
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
#define DC_BRUSH 18
#define DC_PEN 19

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_REGION 8
#define OBJ_BITMAP 7
#define OBJ_FONT 6
#define OBJ_MEMDC 10

#define TRANSPARENT 1
#define OPAQUE 2

#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define TA_UPDATECP 1

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define DSTINVERT 0x00550009u
#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define CLR_INVALID 0xFFFFFFFFu

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

// Rectangles and points (USER).
WIN_EXPORT BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
WIN_EXPORT BOOL SetRectEmpty(RECT* rect);
WIN_EXPORT BOOL IsRectEmpty(const RECT* rect);
WIN_EXPORT BOOL OffsetRect(RECT* rect, int dx, int dy);
WIN_EXPORT BOOL InflateRect(RECT* rect, int dx, int dy);
WIN_EXPORT BOOL IntersectRect(RECT* result, const RECT* a, const RECT* b);
WIN_EXPORT BOOL UnionRect(RECT* result, const RECT* a, const RECT* b);
WIN_EXPORT BOOL PtInRect(const RECT* rect, POINT point);
WIN_EXPORT BOOL EqualRect(const RECT* a, const RECT* b);
WIN_EXPORT int MulDiv(int number, int numerator, int denominator);

// System colours from a fixed table (the light Windows 10 scheme).
WIN_EXPORT DWORD GetSysColor(int index);
WIN_EXPORT HBRUSH GetSysColorBrush(int index);

// Device contexts.
WIN_EXPORT HDC CreateCompatibleDC(HDC dc);
WIN_EXPORT BOOL DeleteDC(HDC dc);
// A context on the window's part of its top-level window's backing store, clipped to the window.
WIN_EXPORT HDC GetDC(HWND window);
WIN_EXPORT int ReleaseDC(HWND window, HDC dc);
WIN_EXPORT HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
WIN_EXPORT BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
WIN_EXPORT int GetDeviceCaps(HDC dc, int index);
WIN_EXPORT int SaveDC(HDC dc);
WIN_EXPORT BOOL RestoreDC(HDC dc, int savedDc);

// Objects.
WIN_EXPORT HPEN CreatePen(int style, int width, COLORREF color);
WIN_EXPORT HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                             const DWORD* styles);
WIN_EXPORT HBRUSH CreateSolidBrush(COLORREF color);
WIN_EXPORT HBRUSH CreateHatchBrush(int hatch, COLORREF color);
WIN_EXPORT HBRUSH CreatePatternBrush(HBITMAP bitmap);
WIN_EXPORT HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
WIN_EXPORT HFONT CreateFontIndirectW(const LOGFONTW* font);
WIN_EXPORT HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A 32-bit bitmap; `bits` (rows top-down, BGRA words) is copied when given. With one bit per pixel
// (rows of whole 16-bit words) a monochrome bitmap, whose pattern brush paints in the context's colours.
WIN_EXPORT HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
WIN_EXPORT HRGN CreateRectRgn(int left, int top, int right, int bottom);
WIN_EXPORT HRGN CreateRectRgnIndirect(const RECT* rect);
WIN_EXPORT int CombineRgn(HRGN result, HRGN a, HRGN b, int mode);
WIN_EXPORT int GetRgnBox(HRGN region, RECT* rect);
WIN_EXPORT BOOL PtInRegion(HRGN region, int x, int y);
WIN_EXPORT HGDIOBJ GetStockObject(int index);
WIN_EXPORT HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
WIN_EXPORT HGDIOBJ GetCurrentObject(HDC dc, UINT type);
// Deleting an object still selected into a context leaves that context's use intact.
WIN_EXPORT BOOL DeleteObject(HGDIOBJ object);
WIN_EXPORT int GetObjectW(HGDIOBJ object, int size, void* buffer);
WIN_EXPORT DWORD GetObjectType(HGDIOBJ object);

// Attributes.
WIN_EXPORT COLORREF SetTextColor(HDC dc, COLORREF color);
WIN_EXPORT COLORREF GetTextColor(HDC dc);
WIN_EXPORT COLORREF SetBkColor(HDC dc, COLORREF color);
WIN_EXPORT COLORREF GetBkColor(HDC dc);
WIN_EXPORT int SetBkMode(HDC dc, int mode);
WIN_EXPORT int GetBkMode(HDC dc);
WIN_EXPORT int SetROP2(HDC dc, int mode);
WIN_EXPORT int GetROP2(HDC dc);
WIN_EXPORT UINT SetTextAlign(HDC dc, UINT align);
WIN_EXPORT UINT GetTextAlign(HDC dc);
WIN_EXPORT COLORREF SetDCBrushColor(HDC dc, COLORREF color);
WIN_EXPORT COLORREF SetDCPenColor(HDC dc, COLORREF color);
WIN_EXPORT BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
WIN_EXPORT BOOL GetViewportOrgEx(HDC dc, POINT* origin);
WIN_EXPORT BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous);
WIN_EXPORT BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
WIN_EXPORT BOOL GetWindowOrgEx(HDC dc, POINT* origin);

// Clipping: the clip region is kept in device coordinates, as on Windows.
WIN_EXPORT int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
WIN_EXPORT int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
// A null region removes the clipping; the region is copied.
WIN_EXPORT int SelectClipRgn(HDC dc, HRGN region);
WIN_EXPORT int GetClipBox(HDC dc, RECT* rect);

// Drawing.
WIN_EXPORT BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
WIN_EXPORT BOOL GetCurrentPositionEx(HDC dc, POINT* position);
WIN_EXPORT BOOL LineTo(HDC dc, int x, int y);
WIN_EXPORT BOOL Polyline(HDC dc, const POINT* points, int count);
WIN_EXPORT BOOL Polygon(HDC dc, const POINT* points, int count);
WIN_EXPORT BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
WIN_EXPORT BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
WIN_EXPORT BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
WIN_EXPORT int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
WIN_EXPORT int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
WIN_EXPORT BOOL InvertRect(HDC dc, const RECT* rect);
WIN_EXPORT BOOL DrawFocusRect(HDC dc, const RECT* rect);
WIN_EXPORT BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
WIN_EXPORT COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// CLR_INVALID outside the surface or the clipping.
WIN_EXPORT COLORREF GetPixel(HDC dc, int x, int y);
WIN_EXPORT BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
WIN_EXPORT BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                           int srcWidth, int srcHeight, DWORD rop);
// Blends a source with per-pixel alpha (AC_SRC_ALPHA; premultiplied, as Windows wants) or a constant.
WIN_EXPORT BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
                           int srcWidth, int srcHeight, BLENDFUNCTION blend);

// Text.
WIN_EXPORT BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int count);
WIN_EXPORT BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text,
                            UINT count, const int* dx);
WIN_EXPORT BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* text, int count, SIZE* size);
WIN_EXPORT BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
// Answers the height of the text (with DT_VCENTER or DT_BOTTOM, the offset from the rectangle's top to
// the text's bottom); a negative count means up to the terminating zero.
WIN_EXPORT int DrawTextW(HDC dc, const WCHAR* text, int count, RECT* rect, UINT format);

namespace win {

// The bitmap's pixels: 32-bit words 0xAARRGGBB, rows top-down; null for a bad handle.
WIN_EXPORT uint32_t* bitmapBits(HBITMAP bitmap, int* width, int* height, int* stride);
// Writes the bitmap as PNG through a temporary file in the same folder, so that a failed write keeps the
// previous file; false (with the reason) when it could not be written.
[[nodiscard]] WIN_EXPORT bool writePng(HBITMAP bitmap, const std::filesystem::path& path,
                                       std::string* error = nullptr);
// A new bitmap with what the window shows (pending paints delivered first); null for a bad window.
WIN_EXPORT HBITMAP snapshotWindow(HWND window);
// The number of live GDI objects and contexts, for tests that look for leaks.
WIN_EXPORT size_t gdiObjectCount();
// The text units the text functions have placed so far, each character measured or drawn one by one:
// tests bound the work of a layout by it.
WIN_EXPORT uint64_t placedTextUnits();

// A colour's relative luminance, from 0 (black) to 1 (white), and the contrast of two colours, from 1
// (alike) to 21 (black on white), as accessibility checks measure them.
WIN_EXPORT double relativeLuminance(COLORREF color);
WIN_EXPORT double contrastRatio(COLORREF a, COLORREF b);

// The colours of selected text on a field of the given colour: a blue that stands out from the field by
// 3:1 or more, so that a selection (and a field that selects its text as the focus enters it) is seen,
// and an ink that reads on it at 4.5:1 or more.
struct SelectionColors {
    COLORREF back, ink;
};
WIN_EXPORT SelectionColors selectionColors(COLORREF field);

} // namespace win
