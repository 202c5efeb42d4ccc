// Fonts and text output: fontconfig faces through cairo, with whole-pixel advances so that text widths
// are predictable, and drawn with grey antialiasing over lightly hinted outlines: glyphs forced into
// single pixels without it lose their small parts at 8 points (the dot of a bold "i", the curve that
// tells "S" from "5"). Characters that a face lacks (Chinese, Japanese, emoji in a DejaVu face) are drawn
// in the installed font that fontconfig finds for them, as Windows links fonts for them, on the face's
// baseline and with their own advances, so that measuring agrees with drawing.
#include "platform/win/Gdi.h"

#include "platform/win/Gdi_state.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace win::gdi {

namespace {

bool sameFace(const std::u16string& a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i] >= 'A' && a[i] <= 'Z' ? char16_t(a[i] + 32) : a[i];
        char16_t y = b[i] >= 'A' && b[i] <= 'Z' ? char16_t(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// The Windows faces the system asks for, mapped to the DejaVu families that stand in for them.
std::string family(const LOGFONTW& font) {
    std::u16string face(font.lfFaceName, std::find(font.lfFaceName, font.lfFaceName + LF_FACESIZE, u'\0'));
    static const std::u16string_view mono[] = {u"Courier New",    u"Courier",  u"Consolas",
                                               u"Lucida Console", u"Fixedsys", u"Terminal"};
    static const std::u16string_view serif[] = {u"Times New Roman", u"Times", u"Georgia", u"Cambria"};
    static const std::u16string_view sans[] = {
        u"",      u"MS Sans Serif", u"MS Shell Dlg",         u"MS Shell Dlg 2", u"Segoe UI",
        u"Arial", u"Verdana",       u"Microsoft Sans Serif", u"System",         u"Calibri"};
    for (auto name : mono)
        if (sameFace(face, name))
            return "DejaVu Sans Mono";
    for (auto name : serif)
        if (sameFace(face, name))
            return "DejaVu Serif";
    // Tahoma is narrower than DejaVu Sans: texts laid out for it fit their columns in the condensed face.
    if (sameFace(face, u"Tahoma"))
        return "DejaVu Sans Condensed";
    for (auto name : sans)
        if (sameFace(face, name))
            return "DejaVu Sans";
    return win::toUtf8(face);
}

// A font asked for without antialiasing (pictures whose background is keyed out by its colour need hard
// edges) is drawn in whole pixels.
cairo_scaled_font_t* scaledFont(cairo_font_face_t* face, double size, bool antialiased = true) {
    cairo_matrix_t matrix, identity;
    cairo_matrix_init_scale(&matrix, size, size);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, antialiased ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &matrix, &identity, options);
    cairo_font_options_destroy(options);
    return scaled;
}

// One character's glyph in a face (0, the box of a missing character, when the face lacks it) and its
// advance.
struct Shape {
    unsigned long index = 0;
    double advance = 0;
};

Shape shapeOf(cairo_scaled_font_t* scaled, std::u16string_view character) {
    std::string utf8 = win::toUtf8(character);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    Shape shape;
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), int(utf8.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return shape;
    if (count > 0) {
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(scaled, glyphs, count, &extents);
        shape = {glyphs[0].index, extents.x_advance};
    }
    cairo_glyph_free(glyphs);
    return shape;
}

// Control characters keep the face's own box: they are no text a font is made for.
bool control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// The length of the character at the front of the text: a surrogate pair, or one unit.
size_t characterLength(std::u16string_view text) {
    return text.size() >= 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 &&
                   text[1] <= 0xDFFF
               ? 2
               : 1;
}

char32_t codePoint(std::u16string_view character) {
    if (character.size() == 2)
        return 0x10000 + ((char32_t(character[0]) - 0xD800) << 10) + (character[1] - 0xDC00);
    return character[0];
}

// The pattern of the face as fontconfig completes it: what its fonts are sorted against and prepared for.
FcPattern* wantedPattern(const std::string& family, const LOGFONTW& font) {
    FcPattern* wanted = FcPatternCreate();
    FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(wanted, FC_WEIGHT, font.lfWeight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(wanted, FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    return wanted;
}

bool holds(FcPattern* font, char32_t c) {
    FcCharSet* held = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &held) == FcResultMatch && FcCharSetHasChar(held, c);
}

// The file and face index that tell installed fonts apart.
std::string fontFile(FcPattern* pattern) {
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(pattern, FC_FILE, 0, &file);
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    return (file ? reinterpret_cast<const char*>(file) : "") + std::string(":") + std::to_string(index);
}

} // namespace

struct FontFace {
    explicit FontFace(const LOGFONTW& font);
    ~FontFace() {
        cairo_scaled_font_destroy(scaled);
        for (const Fallback& fallback : fallbacks)
            cairo_scaled_font_destroy(fallback.scaled);
        if (chain)
            FcFontSetDestroy(chain);
        if (wanted)
            FcPatternDestroy(wanted);
    }
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Which face draws a character (0 this one, else a fallback's number) and its advance there.
    struct Placed {
        unsigned face = 0;
        double advance = 0;
    };

    // Places the text's characters (up to a NUL) from the left, calling step(offset, length, placed) for
    // each until it answers false. Each character placed counts as a unit of the text functions' work.
    template <typename Step> void walk(std::u16string_view text, Step&& step) const {
        size_t i = 0;
        while (i < text.size() && text[i] != 0) {
            size_t length = characterLength(text.substr(i));
            bool more = step(i, length, place(text.substr(i, length)));
            i += length;
            if (!more)
                break;
        }
        placedUnits.fetch_add(i, std::memory_order_relaxed);
    }

    // The same as cairo's measure of the text run by run: cairo places each glyph at the sum of the
    // advances before it, and one character's advance is what it measures alone. The text ends at a NUL.
    int advance(std::u16string_view text) const {
        double x = 0;
        walk(text, [&](size_t, size_t, Placed placed) {
            x += placed.advance;
            return true;
        });
        return int(std::lround(x));
    }

    // Calls draw(scaled font, text, advance) for each stretch of the text (up to a NUL) that one face
    // draws, from the left, leaving out the characters that start at or beyond `until` from its start:
    // what a clip hides of a long text is not placed.
    template <typename Draw> void runs(std::u16string_view text, double until, Draw&& draw) const {
        size_t start = 0, end = 0;
        unsigned face = 0;
        double width = 0, x = 0;
        walk(text, [&](size_t i, size_t length, Placed placed) {
            if (x >= until)
                return false;
            if (placed.face != face && i > start) {
                draw(font(face), text.substr(start, i - start), width);
                start = i;
                width = 0;
            }
            face = placed.face;
            width += placed.advance;
            x += placed.advance;
            end = i + length;
            return true;
        });
        if (end > start)
            draw(font(face), text.substr(start, end - start), width);
    }

    static inline std::atomic<uint64_t> placedUnits{0};
    static constexpr char16_t Cached = 0x800; // Latin, Greek, Cyrillic, Hebrew, Arabic
    cairo_scaled_font_t* scaled = nullptr;
    TEXTMETRICW metrics{};

private:
    Placed place(std::u16string_view character) const;
    Placed placeFirst(std::u16string_view character) const;
    unsigned fallbackFor(char32_t c) const;
    cairo_scaled_font_t* font(unsigned face) const;

    struct Fallback {
        std::string file;
        cairo_scaled_font_t* scaled;
    };
    static constexpr size_t MostFallbacks = 32;

    LOGFONTW logFont;
    std::string familyName;
    double em = 12;
    // The characters placed so far: the first ones without a lock (an advance of -1 until measured, its
    // face stored before it), the others and the fallback faces under the mutex.
    mutable std::array<std::atomic<double>, Cached> advances;
    mutable std::array<std::atomic<unsigned char>, Cached> faces;
    mutable std::mutex mutex;
    mutable std::unordered_map<char32_t, Placed> others;
    mutable std::vector<Fallback> fallbacks; // face i + 1
    mutable FcPattern* wanted = nullptr;     // made with the chain, when a character is first missing
    mutable FcFontSet* chain = nullptr;
};

FontFace::Placed FontFace::place(std::u16string_view character) const {
    char16_t c = character[0];
    if (c < Cached) {
        double a = advances[c].load(std::memory_order_acquire);
        if (a >= 0)
            return {faces[c].load(std::memory_order_relaxed), a};
        Placed placed = placeFirst(character);
        faces[c].store(static_cast<unsigned char>(placed.face), std::memory_order_relaxed);
        advances[c].store(placed.advance, std::memory_order_release);
        return placed;
    }
    char32_t point = codePoint(character);
    {
        std::lock_guard lock(mutex);
        if (auto at = others.find(point); at != others.end())
            return at->second;
    }
    Placed placed = placeFirst(character);
    std::lock_guard lock(mutex);
    others.emplace(point, placed);
    return placed;
}

// A character the face lacks is drawn by the installed font that fontconfig finds for it; where none holds
// it, the face's own box stands for it.
FontFace::Placed FontFace::placeFirst(std::u16string_view character) const {
    Shape own = shapeOf(scaled, character);
    char32_t c = codePoint(character);
    if (own.index != 0 || control(c))
        return {0, own.advance};
    unsigned face = fallbackFor(c);
    if (face == 0)
        return {0, own.advance};
    Shape other = shapeOf(font(face), character);
    return other.index != 0 ? Placed{face, other.advance} : Placed{0, own.advance};
}

// The first font of the chain that holds the character, the chain being fontconfig's order of the
// installed fonts from the face's family and style on, each kept where it adds characters (as it falls back
// for a pattern): so the font that draws a character does not depend on what was drawn before.
unsigned FontFace::fallbackFor(char32_t c) const {
    std::lock_guard lock(mutex);
    if (!chain) {
        wanted = wantedPattern(familyName, logFont);
        FcResult result = FcResultNoMatch;
        chain = FcFontSort(nullptr, wanted, FcTrue, nullptr, &result);
        if (!chain)
            chain = FcFontSetCreate();
    }
    for (int i = 0; i < chain->nfont; ++i) {
        if (!holds(chain->fonts[i], c))
            continue;
        std::string file = fontFile(chain->fonts[i]);
        for (size_t f = 0; f < fallbacks.size(); ++f)
            if (fallbacks[f].file == file)
                return unsigned(f + 1);
        if (fallbacks.size() >= MostFallbacks)
            return 0;
        FcPattern* prepared = FcFontRenderPrepare(nullptr, wanted, chain->fonts[i]);
        if (!prepared)
            return 0;
        cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(prepared);
        FcPatternDestroy(prepared);
        fallbacks.push_back(
            {std::move(file), scaledFont(face, em, logFont.lfQuality != NONANTIALIASED_QUALITY)});
        cairo_font_face_destroy(face);
        return unsigned(fallbacks.size());
    }
    return 0;
}

cairo_scaled_font_t* FontFace::font(unsigned face) const {
    if (face == 0)
        return scaled;
    std::lock_guard lock(mutex);
    return fallbacks[face - 1].scaled;
}

FontFace::FontFace(const LOGFONTW& font) : logFont(font), familyName(family(font)) {
    for (auto& a : advances)
        a.store(-1, std::memory_order_relaxed);
    cairo_font_face_t* face = cairo_toy_font_face_create(
        familyName.c_str(), font.lfItalic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        font.lfWeight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    if (font.lfHeight < 0) {
        em = -double(font.lfHeight);
    } else if (font.lfHeight > 0) {
        // A positive height is the cell height: ascent plus descent.
        cairo_scaled_font_t* unit = scaledFont(face, 100);
        cairo_font_extents_t extents;
        cairo_scaled_font_extents(unit, &extents);
        cairo_scaled_font_destroy(unit);
        em = std::max(1.0, std::round(font.lfHeight * 100 / (extents.ascent + extents.descent)));
    }
    scaled = scaledFont(face, em, font.lfQuality != NONANTIALIASED_QUALITY);
    cairo_font_face_destroy(face);
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(scaled, &extents);
    metrics.tmAscent = LONG(std::ceil(extents.ascent));
    metrics.tmDescent = LONG(std::ceil(extents.descent));
    metrics.tmHeight = metrics.tmAscent + metrics.tmDescent;
    metrics.tmInternalLeading = std::max<LONG>(0, metrics.tmHeight - LONG(em));
    metrics.tmExternalLeading = 0;
    metrics.tmAveCharWidth = advance(u"x");
    metrics.tmMaxCharWidth = LONG(std::ceil(extents.max_x_advance));
    metrics.tmWeight = font.lfWeight ? font.lfWeight : FW_NORMAL;
    metrics.tmItalic = font.lfItalic;
    metrics.tmUnderlined = font.lfUnderline;
    metrics.tmStruckOut = font.lfStrikeOut;
    metrics.tmCharSet = font.lfCharSet;
    // Pitch bit 0 set means variable pitch, as Windows (inversely) names it.
    metrics.tmPitchAndFamily = advance(u"i") == advance(u"W") ? 0 : 1;
}

namespace {

// The faces made so far, by the description's bytes (the face name's unused end zeroed). An application
// asks for a few dozen descriptions; those no font holds go once there are more.
struct Faces {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const FontFace>> byDescription;
};

Faces& faces() {
    static auto* instance = new Faces; // never destroyed itself: the release at exit empties it
    return *instance;
}

std::shared_ptr<const FontFace> faceOf(const LOGFONTW& font) {
    constexpr size_t Kept = 64;
    static_assert(std::has_unique_object_representations_v<LOGFONTW>, "its bytes are its value");
    LOGFONTW key = font;
    char16_t* name = key.lfFaceName;
    std::fill(std::find(name, name + LF_FACESIZE, u'\0'), name + LF_FACESIZE, u'\0');
    std::string bytes(reinterpret_cast<const char*>(&key), sizeof key);
    Faces& all = faces();
    std::lock_guard lock(all.mutex);
    if (auto at = all.byDescription.find(bytes); at != all.byDescription.end())
        return at->second;
    if (all.byDescription.size() >= Kept)
        std::erase_if(all.byDescription, [](const auto& entry) { return entry.second.use_count() == 1; });
    auto face = std::make_shared<const FontFace>(font);
    all.byDescription.emplace(std::move(bytes), face);
    return face;
}

} // namespace

Font::Font(const LOGFONTW& font) : Object(OBJ_FONT), logFont(font), face(faceOf(font)) {}

namespace {

// Never destroyed itself, so that the release at exit finds it whatever the order of destruction.
std::shared_ptr<Font>& defaultFontSlot() {
    static auto* font = new std::shared_ptr<Font>();
    return *font;
}

} // namespace

std::shared_ptr<Font> defaultFont() {
    auto& font = defaultFontSlot();
    if (!font) {
        LOGFONTW f{};
        f.lfHeight = -11;
        f.lfWeight = FW_NORMAL;
        std::u16string_view face = u"Tahoma";
        std::copy(face.begin(), face.end(), f.lfFaceName);
        font = std::make_shared<Font>(f);
    }
    return font;
}

void releaseDefaultFont() {
    defaultFontSlot().reset();
    std::lock_guard lock(faces().mutex);
    faces().byDescription.clear();
}

int textWidth(Dc& dc, std::u16string_view text) {
    auto font = dc.state.font ? dc.state.font : defaultFont();
    return font->face->advance(text);
}

void drawGlyphs(Dc& dc, int x, int y, std::u16string_view text, const RECT* clipLogical) {
    if (text.empty())
        return;
    Target t(dc);
    if (!t.valid())
        return;
    auto font = dc.state.font ? dc.state.font : defaultFont();
    Region clip = t.clip();
    if (clipLogical) {
        RECT c{t.sx(clipLogical->left), t.sy(clipLogical->top), t.sx(clipLogical->right),
               t.sy(clipLogical->bottom)};
        Region narrowed;
        for (const RECT& r : clip) {
            RECT i;
            if (IntersectRect(&i, &r, &c))
                narrowed.push_back(i);
        }
        clip = narrowed;
    }
    if (clip.empty())
        return;
    cairo_surface_mark_dirty(t.surface());
    cairo_t* cr = cairo_create(t.surface());
    for (const RECT& r : clip)
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
    COLORREF c = dc.state.textColor;
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
    const FontFace& face = *font->face;
    const TEXTMETRICW& m = face.metrics;
    int baseline = t.sy(y) + m.tmAscent;
    double left = t.sx(x);
    // Characters that start right of the clip, and a little more for a glyph that overhangs to its left,
    // cannot show.
    LONG clipRight = clip.front().right;
    for (const RECT& r : clip)
        clipRight = std::max(clipRight, r.right);
    double until = clipRight - left + face.metrics.tmMaxCharWidth;
    face.runs(text, until, [&](cairo_scaled_font_t* scaled, std::u16string_view run, double advance) {
        cairo_set_scaled_font(cr, scaled);
        cairo_move_to(cr, left, baseline);
        cairo_show_text(cr, win::toUtf8(run).c_str());
        left += advance;
    });
    bool lines = font->logFont.lfUnderline || font->logFont.lfStrikeOut;
    int width = lines ? face.advance(text) : 0;
    int thickness = std::max<int>(1, int(m.tmHeight - m.tmInternalLeading) / 14);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (font->logFont.lfUnderline) {
        int uy = baseline + std::max<int>(1, m.tmDescent / 3);
        cairo_rectangle(cr, t.sx(x), uy, width, thickness);
        cairo_fill(cr);
    }
    if (font->logFont.lfStrikeOut) {
        int sy = baseline - m.tmAscent / 3;
        cairo_rectangle(cr, t.sx(x), sy, width, thickness);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(t.surface());
}

} // namespace win::gdi

using namespace win::gdi;

uint64_t win::placedTextUnits() {
    return FontFace::placedUnits.load(std::memory_order_relaxed);
}

namespace {

std::u16string_view textOf(const WCHAR* text, int count) {
    if (!text)
        return {};
    if (count < 0)
        return std::u16string_view(text);
    return std::u16string_view(text, size_t(count));
}

const TEXTMETRICW& metricsOf(Dc& dc) {
    return (dc.state.font ? dc.state.font : defaultFont())->face->metrics;
}

void fillBackground(Dc& dc, const RECT& logical) {
    Target t(dc);
    if (!t.valid())
        return;
    fillSolid(t, RECT{t.sx(logical.left), t.sy(logical.top), t.sx(logical.right), t.sy(logical.bottom)},
              toPixel(dc.state.bkColor));
}

} // namespace

BOOL GetTextExtentPoint32W(HDC handle, const WCHAR* text, int count, SIZE* size) {
    Dc* context = dc(handle);
    if (!context || !size || (!text && count > 0))
        return FALSE;
    size->cx = textWidth(*context, textOf(text, std::max(count, 0)));
    size->cy = metricsOf(*context).tmHeight;
    return TRUE;
}

BOOL GetTextMetricsW(HDC handle, TEXTMETRICW* metrics) {
    Dc* context = dc(handle);
    if (!context || !metrics)
        return FALSE;
    *metrics = metricsOf(*context);
    return TRUE;
}

BOOL TextOutW(HDC handle, int x, int y, const WCHAR* text, int count) {
    return ExtTextOutW(handle, x, y, 0, nullptr, text, UINT(std::max(count, 0)), nullptr);
}

BOOL ExtTextOutW(HDC handle, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                 const int* dx) {
    Dc* context = dc(handle);
    if (!context)
        return FALSE;
    std::u16string_view s = textOf(text, text ? int(count) : 0);
    const TEXTMETRICW& m = metricsOf(*context);
    int width = 0;
    if (dx) {
        for (size_t i = 0; i < s.size(); ++i)
            width += dx[i];
    } else {
        width = textWidth(*context, s);
    }
    UINT align = context->state.textAlign;
    if (align & TA_UPDATECP) {
        x = context->state.position.x;
        y = context->state.position.y;
    }
    if ((align & TA_CENTER) == TA_CENTER)
        x -= width / 2;
    else if (align & TA_RIGHT)
        x -= width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        y -= m.tmAscent;
    else if (align & TA_BOTTOM)
        y -= m.tmHeight;
    if ((options & ETO_OPAQUE) && rect)
        fillBackground(*context, *rect);
    const RECT* clip = (options & ETO_CLIPPED) ? rect : nullptr;
    if (context->state.bkMode == OPAQUE && !s.empty()) {
        RECT cell{x, y, x + width, y + m.tmHeight};
        if (clip)
            IntersectRect(&cell, &cell, clip);
        fillBackground(*context, cell);
    }
    if (dx) {
        int pos = x;
        for (size_t i = 0; i < s.size(); ++i) {
            drawGlyphs(*context, pos, y, s.substr(i, 1), clip);
            pos += dx[i];
        }
    } else {
        drawGlyphs(*context, x, y, s, clip);
    }
    if (align & TA_UPDATECP)
        context->state.position.x += width;
    return TRUE;
}

namespace {

// One row of DrawTextW's layout: its text and the index of its prefix-underlined character.
struct Row {
    std::u16string text;
    int underline = -1;
};

class TextLayout {
public:
    TextLayout(Dc& dc, UINT format, int tabChars)
        : dc_(dc), format_(format), font_(dc.state.font ? dc.state.font : defaultFont()) {
        const TEXTMETRICW& m = metricsOf(dc);
        tabWidth_ = std::max<int>(1, tabChars * m.tmAveCharWidth);
    }

    // A row measured as it grows, a character at a time, to the widths width() gives each of its
    // prefixes: a layout that tries every prefix (to cut or break a row) places each character once.
    class Pen {
    public:
        explicit Pen(const TextLayout& layout) : layout_(&layout) {}
        // Adds one character; a tab goes to its stop where tabs expand, and a NUL ends what is measured
        // (up to the next tab there).
        void add(std::u16string_view character) {
            bool tab = character == u"\t" && (layout_->format_ & DT_EXPANDTABS);
            if (tab) {
                int x = width();
                stops_ = (x / layout_->tabWidth_ + 1) * layout_->tabWidth_;
                run_ = 0;
                ended_ = false;
                return;
            }
            if (ended_ || character[0] == 0) {
                ended_ = true;
                return;
            }
            layout_->font_->face->walk(character, [&](size_t, size_t, FontFace::Placed placed) {
                run_ += placed.advance;
                return true;
            });
        }
        int width() const { return stops_ + int(std::lround(run_)); }

    private:
        const TextLayout* layout_;
        int stops_ = 0;  // where the run since the last tab starts
        double run_ = 0; // the advances since it, summed as the face sums them
        bool ended_ = false;
    };

    // The width of a row, with tabs expanded to their stops when asked.
    int width(std::u16string_view text) const {
        if (!(format_ & DT_EXPANDTABS))
            return textWidth(dc_, text);
        int x = 0;
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == u'\t') {
                x += textWidth(dc_, text.substr(start, i - start));
                if (i < text.size())
                    x = (x / tabWidth_ + 1) * tabWidth_;
                start = i + 1;
            }
        }
        return x;
    }

    // Draws a row from its left at (x, y), tab by tab.
    void draw(const Row& row, int x, int y, const RECT* clip) const {
        std::u16string_view text = row.text;
        if (!(format_ & DT_EXPANDTABS)) {
            drawGlyphs(dc_, x, y, text, clip);
        } else {
            int pos = 0;
            size_t start = 0;
            for (size_t i = 0; i <= text.size(); ++i) {
                if (i == text.size() || text[i] == u'\t') {
                    drawGlyphs(dc_, x + pos, y, text.substr(start, i - start), clip);
                    pos += textWidth(dc_, text.substr(start, i - start));
                    if (i < text.size())
                        pos = (pos / tabWidth_ + 1) * tabWidth_;
                    start = i + 1;
                }
            }
        }
        if (row.underline >= 0 && size_t(row.underline) < text.size()) {
            const TEXTMETRICW& m = metricsOf(dc_);
            int from = x + width(text.substr(0, size_t(row.underline)));
            int to = x + width(text.substr(0, size_t(row.underline) + 1));
            HPEN pen = CreatePen(PS_SOLID, 1, dc_.state.textColor);
            HDC handle = reinterpret_cast<HDC>(&dc_);
            HGDIOBJ previous = SelectObject(handle, pen);
            int savedRop = SetROP2(handle, R2_COPYPEN);
            POINT old;
            MoveToEx(handle, from, y + m.tmAscent + 1, &old);
            LineTo(handle, to, y + m.tmAscent + 1);
            MoveToEx(handle, old.x, old.y, nullptr);
            SetROP2(handle, savedRop);
            SelectObject(handle, previous);
            DeleteObject(pen);
        }
    }

    // Cuts a row to the width with "..." at its end. Widths only grow with the prefix, so the longest
    // prefix that fits before the dots is found in one pass from the left, whole characters each (half
    // of a character beyond the first plane is no character).
    void ellipsis(Row& row, int maxWidth) const {
        if (width(row.text) <= maxWidth)
            return;
        std::u16string_view text = row.text;
        Pen pen(*this);
        size_t kept = 0;
        for (size_t i = 0;;) {
            Pen dotted = pen;
            for (int dot = 0; dot < 3; ++dot)
                dotted.add(u".");
            if (dotted.width() > maxWidth)
                break;
            kept = i;
            if (i >= text.size())
                break;
            size_t length = characterLength(text.substr(i));
            pen.add(text.substr(i, length));
            i += length;
        }
        row.text.resize(kept);
        row.text += u"...";
        if (row.underline >= int(kept))
            row.underline = -1;
    }

    // Breaks a line into rows no wider than the width, at blanks; a word too long for a row is broken
    // only for an edit control that does not ask for word ellipses, and otherwise overflows (to be cut).
    // A row is measured as it grows, so each character is placed about once.
    std::vector<Row> wrap(const Row& line, int maxWidth) const {
        std::vector<Row> rows;
        const std::u16string& s = line.text;
        size_t start = 0;
        while (start < s.size() || rows.empty()) {
            if (start >= s.size()) {
                rows.push_back(Row{});
                break;
            }
            size_t end = start, lastBreak = std::u16string::npos;
            Pen pen(*this);
            while (end < s.size()) {
                if (s[end] == u' ') {
                    lastBreak = end;
                    pen.add(u" ");
                    ++end;
                    continue;
                }
                size_t length = characterLength(std::u16string_view(s).substr(end));
                Pen longer = pen;
                longer.add(std::u16string_view(s).substr(end, length));
                if (longer.width() > maxWidth)
                    break;
                pen = longer;
                end += length;
            }
            size_t cut;
            if (end >= s.size()) {
                cut = s.size();
            } else if (lastBreak != std::u16string::npos && lastBreak > start) {
                cut = lastBreak;
            } else if ((format_ & DT_EDITCONTROL) && !(format_ & DT_WORD_ELLIPSIS)) {
                cut = std::max(end, start + characterLength(std::u16string_view(s).substr(start)));
            } else {
                cut = s.find(u' ', end);
                if (cut == std::u16string::npos)
                    cut = s.size();
            }
            Row row;
            row.text = s.substr(start, cut - start);
            while (!row.text.empty() && row.text.back() == u' ')
                row.text.pop_back();
            if (line.underline >= int(start) && line.underline < int(start + row.text.size()))
                row.underline = line.underline - int(start);
            rows.push_back(row);
            start = cut;
            while (start < s.size() && s[start] == u' ')
                ++start;
            if (start >= s.size())
                break;
        }
        return rows;
    }

private:
    Dc& dc_;
    UINT format_;
    std::shared_ptr<Font> font_;
    int tabWidth_;
};

// Removes the prefix marks ("&x" underlines x, "&&" is a literal ampersand).
Row stripPrefix(std::u16string_view text, bool underline) {
    Row row;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&' && underline)
                row.underline = int(row.text.size());
        } else if (text[i] == u'&') {
            continue;
        }
        row.text += text[i];
    }
    return row;
}

} // namespace

int DrawTextW(HDC handle, const WCHAR* text, int count, RECT* rect, UINT format) {
    Dc* context = dc(handle);
    if (!context || !rect)
        return 0;
    std::u16string_view s = textOf(text, text ? count : 0);
    int tabChars = 8;
    if (format & DT_TABSTOP) {
        tabChars = int((format >> 8) & 0xFF);
        format &= ~UINT(0xFF00);
    }
    const TEXTMETRICW& m = metricsOf(*context);
    int lineHeight = m.tmHeight + ((format & DT_EXTERNALLEADING) ? m.tmExternalLeading : 0);
    if (s.empty()) {
        if (format & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = rect->top + ((format & DT_SINGLELINE) ? lineHeight : 0);
        }
        return lineHeight;
    }
    TextLayout layout(*context, format, tabChars);
    bool prefix = !(format & DT_NOPREFIX);
    bool showPrefix = prefix && !(format & DT_HIDEPREFIX);

    // The lines of the text, then the rows they make.
    std::vector<Row> rows;
    int rectWidth = std::max<int>(0, rect->right - rect->left);
    auto addLine = [&](std::u16string_view line) {
        Row row = prefix ? stripPrefix(line, showPrefix) : Row{std::u16string(line), -1};
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
            for (Row& r : layout.wrap(row, rectWidth))
                rows.push_back(std::move(r));
        } else {
            rows.push_back(std::move(row));
        }
    };
    if (format & DT_SINGLELINE) {
        std::u16string line(s);
        std::erase_if(line, [](char16_t c) { return c == u'\r' || c == u'\n'; });
        addLine(line);
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= s.size(); ++i) {
            if (i == s.size() || s[i] == u'\r' || s[i] == u'\n') {
                addLine(s.substr(start, i - start));
                if (i + 1 < s.size() && s[i] == u'\r' && s[i + 1] == u'\n')
                    ++i;
                start = i + 1;
                if (i + 1 == s.size() && i < s.size())
                    break; // a final line break opens no empty row
            }
        }
    }
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))
        for (Row& row : rows)
            layout.ellipsis(row, rectWidth);

    int height = int(rows.size()) * lineHeight;
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Row& row : rows)
            widest = std::max(widest, layout.width(row.text));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }

    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : rect;
    for (size_t i = 0; i < rows.size(); ++i) {
        int rowY = y + int(i) * lineHeight;
        // An edit control shows no partly visible last row.
        if ((format & DT_EDITCONTROL) && i > 0 && rowY + lineHeight > rect->bottom)
            break;
        // Rows below the clip cannot show.
        if (clip && rowY >= clip->bottom)
            break;
        // A left-aligned row drawn without its background needs no width: a long one is placed only as
        // far as it shows.
        bool opaque = context->state.bkMode == OPAQUE;
        int w = (format & (DT_CENTER | DT_RIGHT)) || opaque ? layout.width(rows[i].text) : 0;
        int x = rect->left;
        if (format & DT_CENTER)
            x = (rect->left + rect->right - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        if (opaque && w > 0) {
            RECT cell{x, rowY, x + w, rowY + lineHeight};
            if (clip)
                IntersectRect(&cell, &cell, clip);
            fillBackground(*context, cell);
        }
        layout.draw(rows[i], x, rowY, clip);
    }
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
        return y - rect->top + height;
    return height;
}
