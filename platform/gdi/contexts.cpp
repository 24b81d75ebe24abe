// SPDX-License-Identifier: MIT
// Drawing contexts and bitmaps: memory contexts, window contexts for the window half
// (gdi_internal.h), compatible bitmaps, the shared pool of GCs, and the closing round trip.
#include "gdi/gdi_internal.h"
#include "gdi/geometry.h"
#include "gdi/state.h"
#include "lifecycle.h"

#include <array>

namespace gdi {
namespace {

constexpr int kMaxSize = 32767; // X drawables are at most this wide and tall

std::array<GcState, kGcPool> g_gcs{};
unsigned g_gcClock = 0; // orders the pool's uses: the least recently used GC is made over
std::array<std::uint8_t, 64> g_gcHint{}; // by colour: the slot the colour was last found in
GcState* g_lastUsed = nullptr;           // the GC with the highest lastUse, when it has one

unsigned hintOf(COLORREF color) {
    return (color * 2654435761u) >> 26; // the top 6 bits of a multiplicative hash
}

bool sameClip(const GcState& g, const Dc& dc) {
    if (g.clipped != dc.clipped)
        return false;
    const x11::Box &a = g.clip, &b = dc.clip;
    return !dc.clipped || (a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height);
}

// Gives a GC the context's clip when it holds another one.
GcState& clipFor(GcState& g, const Dc& dc) {
    if (!sameClip(g, dc)) {
        x11::draw::setClip(g.gc, dc.clipped ? &dc.clip : nullptr);
        g.clipped = dc.clipped;
        g.clip = dc.clip;
    }
    g.lastUse = ++g_gcClock;
    g_lastUsed = &g;
    return g;
}

Dc defaultContext() {
    Dc dc;
    dc.brush = stockObject(WHITE_BRUSH);
    dc.pen = stockObject(BLACK_PEN);
    dc.font = stockObject(SYSTEM_FONT);
    dc.brushObject = table().find(dc.brush);
    dc.penObject = table().find(dc.pen);
    if (auto* b = lookup<Brush>(dc.brush))
        dc.brushValue = *b;
    if (auto* p = lookup<Pen>(dc.pen))
        dc.penValue = *p;
    if (auto* f = lookup<Font>(dc.font))
        dc.fontValue = *f;
    return dc;
}

} // namespace

// The completion of drawing on a window: the round trip of XSync (a GetInputFocus and its
// reply), one round trip like reading one pixel of the window back (bench/gdi_bench.cpp times
// the two side by side). It proves that the server has executed every request, and it works
// whatever state the window is in, whereas a read-back from a window that is not viewable (the
// main window minimised while the meter keeps turning) fails with BadMatch and would need an
// error trap, two more round trips, around every frame. What it does not prove is that an
// accelerated server's hardware has finished the copy; the benchmark's "readback" rows show
// what that costs on a given display.
void waitForServer() {
    x11::draw::sync();
}

HDC addContext(Dc dc) {
    HBRUSH brush = dc.brush;
    HPEN pen = dc.pen;
    HFONT font = dc.font;
    HBITMAP bitmap = dc.bitmap;
    Object o;
    o.value = std::move(dc);
    HDC h = addObject(std::move(o));
    if (h) {
        retain(brush);
        retain(pen);
        retain(font);
        retain(bitmap);
    }
    return h;
}

void destroyContext(HDC hdc) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc)
        return;
    HGDIOBJ held[] = {dc->brush, dc->pen, dc->font, dc->bitmap};
    destroyObject(hdc);
    for (HGDIOBJ h : held)
        release(h);
}

bool hasDrawable(const Dc& dc) {
    return dc.drawable != 0;
}

GcState& gcFor(Dc& dc, COLORREF color) {
    // A colour is held by at most one GC of a depth, so the slot it was last found in, when it
    // still holds it, is the one the scan below would find; most lookups end here.
    std::uint8_t& hint = g_gcHint[hintOf(color)];
    if (GcState& g = g_gcs[hint]; g.gc && g.depth == dc.depth && g.foreground == color)
        return clipFor(g, dc);
    GcState* pick = &g_gcs[0];
    for (GcState& g : g_gcs) {
        if (g.gc && g.depth == dc.depth && g.foreground == color) {
            hint = std::uint8_t(&g - g_gcs.data());
            return clipFor(g, dc);
        }
        if (pick->gc && (!g.gc || g.lastUse < pick->lastUse))
            pick = &g; // an empty slot, or else the least recently used one
    }
    if (pick->gc && pick->depth != dc.depth) {
        x11::draw::freeGc(pick->gc);
        pick->gc = 0;
    }
    if (!pick->gc) {
        *pick = GcState{};
        pick->gc = x11::draw::createGc(dc.drawable); // unclipped, thin lines
        pick->depth = dc.depth;
        if (!pick->gc)
            return *pick;
    }
    hint = std::uint8_t(pick - g_gcs.data());
    x11::draw::setForeground(pick->gc, x11::draw::pixelOf(color, dc.depth));
    pick->foreground = color;
    return clipFor(*pick, dc);
}

GcState& anyGc(Dc& dc) {
    // The GC used last of all is also the one used last of its depth.
    if (g_lastUsed && g_lastUsed->gc && g_lastUsed->depth == dc.depth)
        return clipFor(*g_lastUsed, dc);
    GcState* last = nullptr;
    for (GcState& g : g_gcs)
        if (g.gc && g.depth == dc.depth && (!last || g.lastUse > last->lastUse))
            last = &g;
    return last ? clipFor(*last, dc) : gcFor(dc, dc.bkColor);
}

// The whole pool is made at once for the screen's depth, so the program holds the same GCs from
// its start to its end: a colour drawn for the first time takes over an unused GC instead of
// adding one, and the server's count of the program's resources never moves with what it draws.
void fillGcPool() {
    int depth = x11::draw::screenDepth();
    x11::Id probe = x11::draw::createPixmap(1, 1, depth);
    if (!probe)
        return;
    for (GcState& g : g_gcs)
        if (!g.gc) {
            g = GcState{};
            g.gc = x11::draw::createGc(probe);
            g.depth = g.gc ? depth : 0;
        }
    g_lastUsed = nullptr; // the new GCs are unused: the scan decides again
    x11::draw::freePixmap(probe);
}

void freeAllGcs() {
    for (GcState& g : g_gcs) {
        if (g.gc)
            x11::draw::freeGc(g.gc);
        g = GcState{};
    }
    g_lastUsed = nullptr;
}

void setLineWidth(GcState& gc, int width) {
    if (gc.lineWidth == width)
        return;
    x11::draw::setLineWidth(gc.gc, width);
    gc.lineWidth = width;
}

void setBackground(const Dc& dc, GcState& gc, COLORREF color) {
    if (gc.background == color)
        return;
    x11::draw::setBackground(gc.gc, x11::draw::pixelOf(color, dc.depth));
    gc.background = color;
}

void destroyAll() {
    // Contexts first: they hold selections of the other objects.
    table().forEach([](HANDLE h, Object& o) {
        if (std::holds_alternative<Dc>(o.value))
            destroyContext(h);
    });
    table().forEach([](HANDLE h, Object&) { destroyObject(h); });
    forgetAllKept();
    freeAllGcs();
    resetObjects();
}

// --- The window half's contract ----------------------------------------------------------

namespace {
// A context that draws for a window: into the window itself, or into the window's off-screen
// copy (painted 0 for the window itself), with the screen's depth and the drawable's size.
HDC addWindowDrawingContext(x11::Id drawable, x11::Id painted, int width, int height) {
    Dc dc = defaultContext();
    dc.window = true;
    dc.drawable = drawable;
    dc.paintedWindow = painted;
    dc.depth = x11::draw::screenDepth();
    dc.width = width;
    dc.height = height;
    return addContext(std::move(dc));
}
} // namespace

HDC createWindowContext(x11::Id window) {
    return window ? addWindowDrawingContext(window, 0, kMaxSize, kMaxSize) : 0;
}

void setClipRect(HDC hdc, const RECT* clip) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc)
        return;
    dc->clipped = clip != nullptr;
    if (clip && !rectangleBox(clip->left, clip->top, clip->right, clip->bottom, &dc->clip))
        dc->clip = x11::Box{0, 0, 0, 0}; // an empty clip lets nothing through
    if (!clip)
        dc->clip = x11::Box{};
    // GCs and the text target take the clip when the context next uses them.
}

HDC createBufferedContext(x11::Id window, int width, int height) {
    x11::Id buffer = window && width > 0 && height > 0 && width <= kMaxSize && height <= kMaxSize
                         ? paintBufferOf(window, width, height)
                         : 0;
    if (!buffer)
        return createWindowContext(window); // drawn into the window itself, as it can
    return addWindowDrawingContext(buffer, window, width, height);
}

// Outside a frame's timed stretch nothing waits for the server: what the context drew is sent
// (a buffered paint as its one copy to the window) and the program goes on.
void releaseWindowContext(HDC hdc) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc || !dc->window)
        return;
    if (dc->paintedWindow && dc->drawable) {
        x11::Box all{0, 0, std::uint16_t(dc->width), std::uint16_t(dc->height)};
        const x11::Box& box = dc->clipped ? dc->clip : all;
        x11::draw::copyArea(dc->drawable, dc->paintedWindow, anyGc(*dc).gc, box.x, box.y, box.width,
                            box.height, box.x, box.y);
    }
    x11::draw::flush();
    destroyContext(hdc);
}

void windowGone(x11::Id window) {
    table().forEach([window](HANDLE, Object& o) {
        Dc* dc = std::get_if<Dc>(&o.value);
        if (dc && dc->window && (dc->drawable == window || dc->paintedWindow == window)) {
            dc->drawable = 0;
            dc->paintedWindow = 0;
        }
    });
    forgetTextTarget(window); // its Render picture names the window
    forgetPaintBuffer(window);
}

bool isWindowContext(HDC hdc) {
    Dc* dc = lookup<Dc>(hdc);
    return dc && dc->window;
}

x11::Id drawableOf(HDC hdc) {
    Dc* dc = lookup<Dc>(hdc);
    return dc ? dc->drawable : 0;
}

x11::Id pixmapOf(HBITMAP bitmap) {
    Bitmap* bm = lookup<Bitmap>(bitmap);
    return bm ? bm->pixmap : 0;
}

// A server pixmap as a bitmap object; 0, with nothing left on the server, when either cannot
// be had.
static HBITMAP newBitmap(int width, int height, int depth) {
    x11::Id pixmap = x11::draw::createPixmap(width, height, depth);
    if (!pixmap)
        return 0;
    Object o;
    o.value = Bitmap{pixmap, width, height, depth};
    HBITMAP h = addObject(std::move(o));
    if (!h)
        x11::draw::freePixmap(pixmap);
    return h;
}

} // namespace gdi

using namespace gdi;

HDC CreateCompatibleDC(HDC hdc) {
    if (hdc && !lookup<Dc>(hdc))
        return 0;
    Dc dc = defaultContext();
    HBITMAP initial = stockObject(kDefaultBitmap);
    Bitmap* bm = lookup<Bitmap>(initial);
    if (!bm)
        return 0;
    dc.bitmap = initial;
    dc.drawable = bm->pixmap;
    dc.depth = 1;
    dc.width = dc.height = 1;
    return addContext(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc || dc->window)
        return FALSE; // a window's context goes back with ReleaseDC or EndPaint
    destroyContext(hdc);
    return TRUE;
}

BOOL GdiFlush() {
    if (!started())
        return FALSE; // no server to wait for
    waitForServer();
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc || width <= 0 || height <= 0 || width > kMaxSize || height > kMaxSize)
        return 0;
    return newBitmap(width, height, dc->window ? x11::draw::screenDepth() : dc->depth);
}
