// SPDX-License-Identifier: MIT
// The state of the drawing half, shared by its source files: what a brush, pen, bitmap, font
// and drawing context hold, the one object table, and the helpers every primitive uses.
// Start reading here, then objects.cpp (objects and selection), contexts.cpp (contexts and
// bitmaps), figures.cpp (the primitives) and text.cpp.
#pragma once

#include "handle_table.h"
#include "winsys_gdi.h"
#include "winsys_testing.h"
#include "x11/draw_driver.h"

#include <array>
#include <cstdint>
#include <variant>

namespace gdi {

struct Brush {
    COLORREF color = 0;
    bool hollow = false; // NULL_BRUSH: figures keep their interior
};

struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Bitmap {
    x11::Id pixmap = 0;
    int width = 0, height = 0, depth = 0;
};

struct Font {
    x11::Id font = 0;
    x11::FontMetrics metrics{};
};

// One GC of the drawing half's shared pool and what it was last told, so that a value is sent
// only when it changes. A GC holds one colour as its foreground and serves every context of
// its depth (X binds a GC to a depth, not to a drawable); the pool keeps a GC for each colour
// in use (up to kGcPool), so changing between tools already used, and making a context anew
// for every frame, sends nothing.
struct GcState {
    x11::Id gc = 0;
    int depth = 0;
    COLORREF foreground = kNoColor;
    COLORREF background = kNoColor;
    int lineWidth = 0;
    bool clipped = false; // the clip the GC holds, set from the context that uses it
    x11::Box clip{};
    unsigned lastUse = 0;
    static constexpr COLORREF kNoColor = 0xFFFFFFFF; // never a COLORREF (top byte set)
};

inline constexpr int kGcPool = 16; // the meter's picture draws in 7 colours, the controls in 6

struct Object;

struct Dc {
    bool window = false;  // made by createWindowContext
    x11::Id drawable = 0; // the window, or the selected bitmap's pixmap
    int depth = 0;
    int width = 0, height = 0; // the bitmap's size; the 16-bit limit for a window

    HBRUSH brush = 0;
    HPEN pen = 0;
    HBITMAP bitmap = 0; // memory contexts only
    HFONT font = 0;
    // The table entries of the selected brush and pen: a selected object is never freed, so
    // these stay valid while it is selected, and selecting needs no lookup of what it holds.
    Object* brushObject = nullptr;
    Object* penObject = nullptr;
    Brush brushValue; // copies of the selected objects, so drawing needs no lookup
    Pen penValue;
    Font fontValue;

    COLORREF bkColor = 0xFFFFFF;
    COLORREF textColor = 0;
    int bkMode = OPAQUE;
    long long x = 0, y = 0; // current position

    // A window's paint drawn off-screen: the window its paint buffer (the drawable) goes to
    // in one copy when the context is released. 0 for every other context.
    x11::Id paintedWindow = 0;

    bool clipped = false;
    x11::Box clip{};
};

struct Object {
    bool stock = false;  // lives for the program's life
    bool doomed = false; // deleted while selected: freed when the last context lets go
    int selections = 0;  // contexts that have it selected
    std::variant<std::monostate, Brush, Pen, Bitmap, Font, Dc> value;
};

using ObjectTable = platform::HandleTable<Object, 0x8000, 9>;
// Defined in objects.cpp; reached inline, as every drawing call looks its handles up here.
extern ObjectTable g_objectTable;
inline ObjectTable& table() {
    return g_objectTable;
}

// The object of a handle if it is alive (not deleted) and of kind T; nullptr otherwise.
template <class T> T* lookup(HANDLE h) {
    Object* o = table().find(h);
    if (!o || o->doomed)
        return nullptr;
    return std::get_if<T>(&o->value);
}

// Adds an object of the program's (counted in TestingLiveObjects); 0 when the table is full.
HANDLE addObject(Object object);
// Frees an object's server resources and its slot.
void destroyObject(HANDLE h);
// Marks h selected into one more context / one fewer; the last release of a doomed object
// frees it.
void retain(HANDLE h);
void release(HANDLE h);
// The font of a handle (the system font opened if it has not been yet); nullptr for a stale one.
Font* fontOf(HFONT font);
// The context's font as text needs it: its copy, the system font opened first if need be.
const Font& usableFont(Dc& dc);
// A stock object by its GetStockObject index, or kDefaultBitmap; 0 for any other index.
HGDIOBJ stockObject(int index);
inline constexpr int kDefaultBitmap = SYSTEM_FONT + 1; // 1x1 monochrome, of every new memory DC

// A new context with the default brush, pen and font; 0 when the table is full.
HDC addContext(Dc dc);
// Releases a context's selections and its GCs and frees its slot.
void destroyContext(HDC hdc);
// False when the context has nothing to draw on.
bool hasDrawable(const Dc& dc);
// A GC of the context's depth whose foreground is `color`, clipped as the context is: one
// already holding it, else a new one, else the least recently used one made over. Call
// only for a context that hasDrawable. gc.gc is 0 if none could be made.
GcState& gcFor(Dc& dc, COLORREF color);
// The most recently used GC of the context's depth, clipped as the context is, for requests
// that ignore colours (copies).
GcState& anyGc(Dc& dc);
// Makes every GC of the pool for the screen's depth: start of the program.
void fillGcPool();
// Frees every GC of the pool: end of the program.
void freeAllGcs();
// Sets a GC's line width (0: thin lines) and background when they differ from what it holds.
void setLineWidth(GcState& gc, int width);
void setBackground(const Dc& dc, GcState& gc, COLORREF color);
// The Xft target of the context's current drawable, made when first needed and kept for the
// drawable, holding the context's clip; 0 if none.
x11::Id textTargetOf(Dc& dc);
// Frees the kept text target of a drawable that is about to go (a window, a bitmap's pixmap).
void forgetTextTarget(x11::Id drawable);
// The kept off-screen copy of a window, of the window's size (made again when the size has
// changed); 0 when the server has none to give.
x11::Id paintBufferOf(x11::Id window, int width, int height);
// Frees the window's paint buffer, if it has one, with its text target.
void forgetPaintBuffer(x11::Id window);
// Frees every kept text target and paint buffer: end of the program.
void forgetAllKept();
// Returns once the server has executed every request sent so far (one round trip when any is
// owed): the end of a copy to a window, and GdiFlush.
void waitForServer();

// The stock objects, made once the display is open; resetObjects forgets every object.
void makeStockObjects();
void resetObjects();
// Frees every object and context: end of the program.
void destroyAll();

} // namespace gdi
