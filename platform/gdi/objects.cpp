// SPDX-License-Identifier: MIT
// Drawing objects: the object table, brushes, pens, fonts, stock objects, DeleteObject and
// SelectObject, and the live counts tests read.
//
// Deleting an object that is still selected into a context is deferred: its handle dies at
// once (every later call with it is refused), and what it holds on the server is freed when
// the last context holding it selects something else or goes away. A context never draws with
// freed resources, and the program leaks nothing whatever order it deletes in.
#include "gdi/state.h"
#include "lifecycle.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gdi {

ObjectTable g_objectTable;

namespace {

std::array<int, 5> g_live{}; // by TestingObjectKind, stock objects excluded
std::array<HGDIOBJ, kDefaultBitmap + 1> g_stock{};
void (*g_deleteObserver)(HGDIOBJ) = nullptr; // tests only

TestingObjectKind kindOf(const Object& o) {
    switch (o.value.index()) {
    case 1: return TestingObjectKind::Brush;
    case 2: return TestingObjectKind::Pen;
    case 3: return TestingObjectKind::Bitmap;
    case 4: return TestingObjectKind::Font;
    default: return TestingObjectKind::DC;
    }
}

int& liveCount(const Object& o) {
    return g_live[size_t(kindOf(o))];
}

// The pixel size of a font request: lfHeight < 0 asks for a character height (the em) of
// -lfHeight pixels, lfHeight > 0 for a cell height (ascent + descent), 0 for the default.
int pixelSizeFor(x11::Id probe, int cellHeight) {
    x11::FontMetrics m{};
    if (!x11::draw::fontMetrics(probe, &m) || m.ascent + m.descent <= 0)
        return cellHeight;
    long long cell = m.ascent + m.descent;
    return std::max(1, int((cellHeight * (long long)m.pixelSize + cell / 2) / cell));
}

// The font nearest to a request: height < 0 a character height, > 0 a cell height, 0 the
// default. False when no font at all can be opened.
bool openFontValue(const char* face, int height, int weight, bool italic, Font* out) {
    int size = height < 0 ? -height : height > 0 ? height : 12;
    x11::Id font = x11::draw::openFont(face, size, weight, italic);
    if (font && height > 0) {
        int fitted = pixelSizeFor(font, height);
        if (fitted != size) {
            x11::draw::closeFont(font);
            font = x11::draw::openFont(face, fitted, weight, italic);
        }
    }
    if (!font)
        return false;
    *out = Font{font, {}};
    x11::draw::fontMetrics(font, &out->metrics);
    return true;
}

HFONT makeFont(const char* face, int height, int weight, bool italic) {
    Font f;
    if (!openFontValue(face, height, weight, italic, &f))
        return 0;
    Object o;
    o.value = f;
    HFONT h = addObject(std::move(o));
    if (!h)
        x11::draw::closeFont(f.font);
    return h;
}

// The system font is opened when it is first needed, not at the start: fonts cost more than
// anything else the layer does before the first frame, and the program's own text is drawn in
// its dialogs' font. Its size is the one the screen had at the start.
int g_systemFontPixels = 0;
bool g_systemFontTried = false;

Font* systemFont() {
    Font* f = lookup<Font>(g_stock[SYSTEM_FONT]);
    if (f && !f->font && !g_systemFontTried) {
        g_systemFontTried = true; // once: where no font can be opened, text goes without
        openFontValue("System", -g_systemFontPixels, FW_BOLD, false, f);
    }
    return f;
}

HGDIOBJ addStock(Object o) {
    o.stock = true;
    return g_objectTable.add(std::move(o));
}

// Lets go of the object `held` (handle h) that a context selected, as release(h) does.
void releaseHeld(HANDLE h, Object* held) {
    if (!held) {
        release(h);
        return;
    }
    if (--held->selections <= 0 && held->doomed)
        destroyObject(h);
}

// Puts obj into the context's slot for its kind; returns what it replaced, 0 when refused.
HGDIOBJ selectInto(Dc& dc, HGDIOBJ obj, Object& o) {
    HGDIOBJ old = 0;
    if (auto* b = std::get_if<Brush>(&o.value)) {
        old = dc.brush;
        Object* held = dc.brushObject;
        dc.brush = obj;
        dc.brushObject = &o;
        dc.brushValue = *b;
        ++o.selections;
        releaseHeld(old, held);
        return old;
    }
    if (auto* p = std::get_if<Pen>(&o.value)) {
        old = dc.pen;
        Object* held = dc.penObject;
        dc.pen = obj;
        dc.penObject = &o;
        dc.penValue = *p;
        ++o.selections;
        releaseHeld(old, held);
        return old;
    }
    if (auto* f = std::get_if<Font>(&o.value)) {
        old = dc.font;
        dc.font = obj;
        dc.fontValue = *f;
    } else if (auto* bm = std::get_if<Bitmap>(&o.value)) {
        // A bitmap goes into one memory context at a time (the shared default bitmap excepted).
        if (dc.window || (obj != dc.bitmap && o.selections > 0 && !o.stock))
            return 0;
        old = dc.bitmap;
        dc.bitmap = obj;
        dc.drawable = bm->pixmap;
        dc.depth = bm->depth;
        dc.width = bm->width;
        dc.height = bm->height;
    } else {
        return 0;
    }
    ++o.selections; // retain(obj), with the object already at hand
    release(old);
    return old;
}

} // namespace

HANDLE addObject(Object object) {
    int& count = liveCount(object);
    HANDLE h = g_objectTable.add(std::move(object));
    if (h)
        ++count;
    return h;
}

void destroyObject(HANDLE h) {
    Object* o = g_objectTable.find(h);
    if (!o)
        return;
    if (auto* bm = std::get_if<Bitmap>(&o->value)) {
        forgetTextTarget(bm->pixmap);
        x11::draw::freePixmap(bm->pixmap);
    } else if (auto* f = std::get_if<Font>(&o->value)) {
        x11::draw::closeFont(f->font);
    }
    if (!o->stock)
        --liveCount(*o);
    g_objectTable.remove(h);
}

void retain(HANDLE h) {
    if (Object* o = g_objectTable.find(h))
        ++o->selections;
}

void release(HANDLE h) {
    Object* o = g_objectTable.find(h);
    if (!o)
        return;
    if (--o->selections <= 0 && o->doomed)
        destroyObject(h);
}

Font* fontOf(HFONT font) {
    return font && font == g_stock[SYSTEM_FONT] ? systemFont() : lookup<Font>(font);
}

const Font& usableFont(Dc& dc) {
    if (!dc.fontValue.font && dc.font && dc.font == g_stock[SYSTEM_FONT])
        if (Font* f = systemFont())
            dc.fontValue = *f;
    return dc.fontValue;
}

HGDIOBJ stockObject(int index) {
    return index >= 0 && index < int(g_stock.size()) ? g_stock[size_t(index)] : 0;
}

void makeStockObjects() {
    const std::pair<int, COLORREF> brushes[] = {{WHITE_BRUSH, RGB(255, 255, 255)},
                                                {LTGRAY_BRUSH, RGB(192, 192, 192)},
                                                {GRAY_BRUSH, RGB(128, 128, 128)},
                                                {DKGRAY_BRUSH, RGB(64, 64, 64)},
                                                {BLACK_BRUSH, RGB(0, 0, 0)}};
    for (auto [index, color] : brushes)
        g_stock[size_t(index)] = addStock(Object{false, false, 0, Brush{color, false}});
    g_stock[NULL_BRUSH] = addStock(Object{false, false, 0, Brush{0, true}});
    g_stock[WHITE_PEN] = addStock(Object{false, false, 0, Pen{PS_SOLID, 1, RGB(255, 255, 255)}});
    g_stock[BLACK_PEN] = addStock(Object{false, false, 0, Pen{PS_SOLID, 1, 0}});
    g_stock[NULL_PEN] = addStock(Object{false, false, 0, Pen{PS_NULL, 1, 0}});
    // The system font: a bold sans-serif face at 10 points on this screen, opened at first use.
    g_systemFontPixels = (10 * x11::draw::screenDpi() + 36) / 72;
    g_systemFontTried = false;
    g_stock[SYSTEM_FONT] = addStock(Object{false, false, 0, Font{}});
    if (x11::Id pixmap = x11::draw::createPixmap(1, 1, 1))
        g_stock[kDefaultBitmap] = addStock(Object{false, false, 0, Bitmap{pixmap, 1, 1, 1}});
}

void resetObjects() {
    g_objectTable.reset();
    g_live.fill(0);
    g_stock.fill(0);
}

} // namespace gdi

using namespace gdi;

HBRUSH CreateSolidBrush(COLORREF color) {
    return addObject(Object{false, false, 0, Brush{color & 0xFFFFFF, false}});
}

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style != PS_SOLID && style != PS_NULL && style != PS_INSIDEFRAME)
        return 0;
    // Width 0 means the thinnest line, one pixel; wider pens are capped where their lines
    // would stop being lines (see figures.cpp).
    width = std::clamp(width, 1, 16);
    return addObject(Object{false, false, 0, Pen{style, width, color & 0xFFFFFF}});
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf || !started())
        return 0; // fonts are the server's
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf->lfFaceName, LF_FACESIZE);
    return makeFont(face, lf->lfHeight, lf->lfWeight, lf->lfItalic != 0);
}

HGDIOBJ GetStockObject(int index) {
    return index <= SYSTEM_FONT ? stockObject(index) : 0;
}

BOOL DeleteObject(HGDIOBJ obj) {
    if (g_deleteObserver)
        g_deleteObserver(obj);
    Object* o = table().find(obj);
    if (!o || o->doomed || std::holds_alternative<Dc>(o->value))
        return FALSE;
    if (o->stock)
        return TRUE; // harmless: stock objects outlive every program call
    if (o->selections > 0) {
        o->doomed = true;
        return TRUE;
    }
    destroyObject(obj);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    Dc* dc = lookup<Dc>(hdc);
    if (!dc)
        return 0;
    // The brush or pen already in its slot: selecting it again changes nothing (its copy in the
    // context is current, as objects never change), so only its handle's life is checked, on
    // the entry the context holds, and the count need not go up and down.
    if (obj == dc->brush && dc->brushObject)
        return dc->brushObject->doomed ? 0 : obj;
    if (obj == dc->pen && dc->penObject)
        return dc->penObject->doomed ? 0 : obj;
    Object* o = table().find(obj);
    if (!o || o->doomed)
        return 0;
    if (obj == dc->font)
        return obj;
    return selectInto(*dc, obj, *o);
}

void TestingObserveDeletes(void (*observer)(HGDIOBJ)) {
    g_deleteObserver = observer;
}

int TestingLiveObjects(TestingObjectKind kind) {
    return g_live[size_t(kind)];
}
