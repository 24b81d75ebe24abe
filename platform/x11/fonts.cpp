// SPDX-License-Identifier: MIT
// Fonts and text of the driver (draw_driver.h), through fontconfig and Xft: which installed
// face answers a request, its metrics, and Latin-1 text drawn on a drawable.
#include "x11/draw_driver.h"

#include "x11/display.h"
#include "x11/registry.h"

#include <X11/Xft/Xft.h>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

namespace x11::draw {
namespace {

Registry<XftFont*, 10> g_fonts; // one a font object of the drawing half (its table holds 511)
// Each font's twin for measuring: the same face and settings, its glyphs kept in the client. A
// font measured through Xft loads every glyph it measures, and with RENDER sends it to the
// server; measured through the twin, a glyph goes to the server only when it is first drawn.
std::map<Id, XftFont*> g_measuring;
// One a drawable that text is drawn on: windows and their off-screen copies (1023 each at the
// most) and bitmaps.
Registry<XftDraw*, 12> g_targets;

// fontconfig's answer to each request for a face, kept while the connection is open: matching
// is the costly part of opening a font, and the dialogs open their font more than once (to see
// where they fit, then to show themselves), each time with the same request and answer.
struct Request {
    std::string face; // empty for the sans-serif aliases
    int pixelSize;
    bool bold, italic;
    auto operator<=>(const Request&) const = default;
};
std::map<Request, FcPattern*> g_matches;

// The dialog templates' "Helv" and the system font are sans-serif faces with Helvetica's
// metrics; these families share those metrics and are tried first, in this order.
const char* const kHelveticaLike[] = {"Helvetica",   "Liberation Sans", "Arimo",
                                      "Nimbus Sans", "Nimbus Sans L",   "Arial"};

bool isSansAlias(const char* face) {
    return !face || !*face || !strcasecmp(face, "Helv") || !strcasecmp(face, "MS Sans Serif") ||
           !strcasecmp(face, "System");
}

FcPattern* requestFor(const char* face, int pixelSize, int weight, bool italic) {
    FcPattern* p = FcPatternCreate();
    if (isSansAlias(face)) {
        for (const char* family : kHelveticaLike)
            FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    } else {
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    }
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddDouble(p, FC_PIXEL_SIZE, double(pixelSize));
    FcPatternAddInteger(p, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    return p;
}

int advanceOf(XftFont* font, const char* text, int count) {
    XGlyphInfo info{};
    XftTextExtents8(display(), font, reinterpret_cast<const FcChar8*>(text), count, &info);
    return info.xOff;
}

// The measuring twin of a matched pattern: rendering off, so that Xft keeps its glyphs in the
// client; the font itself when no twin can be had.
XftFont* openMeasuring(const FcPattern* match, XftFont* font) {
    FcPattern* core = FcPatternDuplicate(match);
    if (!core)
        return font;
    FcPatternDel(core, XFT_RENDER);
    FcPatternAddBool(core, XFT_RENDER, FcFalse);
    XftFont* twin = XftFontOpenPattern(display(), core); // owns core from here on
    if (!twin) {
        FcPatternDestroy(core);
        return font;
    }
    if (twin == font) // without RENDER the font keeps its glyphs in the client already
        XftFontClose(display(), twin);
    return twin;
}

XftFont* measuringOf(Id font) {
    auto it = g_measuring.find(font);
    return it == g_measuring.end() ? g_fonts.get(font) : it->second;
}

// The matched pattern of a request, the caller's to own; nullptr when nothing matches.
FcPattern* matchFor(const char* face, int pixelSize, int weight, bool italic) {
    Request key{isSansAlias(face) ? "" : face, pixelSize, weight >= 600, italic};
    auto it = g_matches.find(key);
    if (it != g_matches.end())
        return FcPatternDuplicate(it->second);
    FcPattern* request = requestFor(face, pixelSize, weight, italic);
    FcResult result = FcResultNoMatch;
    FcPattern* match = XftFontMatch(display(), screen(), request, &result);
    FcPatternDestroy(request);
    if (match)
        g_matches.emplace(key, FcPatternDuplicate(match));
    return match;
}

} // namespace

void forgetFontMatches() {
    for (auto& [request, match] : g_matches)
        FcPatternDestroy(match);
    g_matches.clear();
}

Id openFont(const char* face, int pixelSize, int weight, bool italic) {
    FcPattern* match = matchFor(face, pixelSize < 1 ? 1 : pixelSize, weight, italic);
    if (!match)
        return 0;
    XftFont* measuring = nullptr;
    XftFont* font = XftFontOpenPattern(display(), match); // owns match from here on
    if (!font) {
        FcPatternDestroy(match);
        return 0;
    }
    measuring = openMeasuring(font->pattern, font);
    Id id = g_fonts.add(font);
    if (!id) { // no id left: nothing may hold what no one can close
        if (measuring != font)
            XftFontClose(display(), measuring);
        XftFontClose(display(), font);
        return 0;
    }
    if (measuring != font)
        g_measuring[id] = measuring;
    return id;
}

void closeFont(Id font) {
    auto it = g_measuring.find(font);
    if (it != g_measuring.end()) {
        XftFontClose(display(), it->second);
        g_measuring.erase(it);
    }
    if (XftFont* f = g_fonts.take(font))
        XftFontClose(display(), f);
}

bool fontMetrics(Id font, FontMetrics* metrics) {
    XftFont* f = g_fonts.get(font);
    if (!f)
        return false;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    double size = 0;
    if (FcPatternGetDouble(f->pattern, FC_PIXEL_SIZE, 0, &size) != FcResultMatch)
        size = f->ascent + f->descent;
    int letters = int(sizeof kLetters - 1);
    *metrics =
        FontMetrics{f->ascent, f->descent, int(std::lround(size)),
                    (advanceOf(measuringOf(font), kLetters, letters) + letters / 2) / letters,
                    f->max_advance_width};
    return true;
}

int textWidth(Id font, const char* text, int count) {
    XftFont* f = g_fonts.get(font) ? measuringOf(font) : nullptr;
    return f && count > 0 ? advanceOf(f, text, count) : 0;
}

bool fontFamily(Id font, char* buffer, int size) {
    XftFont* f = g_fonts.get(font);
    FcChar8* family = nullptr;
    if (!f || size < 1 || FcPatternGetString(f->pattern, FC_FAMILY, 0, &family) != FcResultMatch)
        return false;
    std::strncpy(buffer, reinterpret_cast<const char*>(family), size_t(size) - 1);
    buffer[size - 1] = '\0';
    return true;
}

Id createTextTarget(Id drawable, int depthOf) {
    XftDraw* d = depthOf == 1 ? XftDrawCreateBitmap(display(), drawable)
                              : XftDrawCreate(display(), drawable, visual(), colormap());
    if (!d)
        return 0;
    Id id = g_targets.add(d);
    if (!id)
        XftDrawDestroy(d);
    return id;
}

void freeTextTarget(Id target) {
    if (XftDraw* d = g_targets.take(target))
        XftDrawDestroy(d);
}

void setTextClip(Id target, const Box* clip) {
    XftDraw* d = g_targets.get(target);
    if (!d)
        return;
    if (!clip) {
        XftDrawSetClip(d, nullptr);
        return;
    }
    XRectangle r{clip->x, clip->y, clip->width, clip->height};
    XftDrawSetClipRectangles(d, 0, 0, &r, 1);
}

void drawText(Id target, Id font, int x, int baseline, std::uint32_t colorref, const char* text,
              int count) {
    XftDraw* d = g_targets.get(target);
    XftFont* f = g_fonts.get(font);
    if (!d || !f || count <= 0)
        return;
    // Xft wants 16-bit channels; 0xAB becomes 0xABAB so that 0xFF is full intensity.
    XRenderColor rc{};
    rc.red = std::uint16_t((colorref & 0xFF) * 0x101);
    rc.green = std::uint16_t(((colorref >> 8) & 0xFF) * 0x101);
    rc.blue = std::uint16_t(((colorref >> 16) & 0xFF) * 0x101);
    rc.alpha = 0xFFFF;
    // The pixel is the layer's own for that colour, computed or allocated from the colormap
    // once (Xft's own allocation would ask the server on every call on a colormapped visual).
    XftColor color{x11::pixelOf(colorref), rc};
    XftDrawString8(d, &color, f, x, baseline, reinterpret_cast<const FcChar8*>(text), count);
}

} // namespace x11::draw
