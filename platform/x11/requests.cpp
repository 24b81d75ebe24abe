// SPDX-License-Identifier: MIT
// The frame's drawing requests written straight into the connection (see requests.h).
//
// xcb lends the write side of its socket to one owner at a time: xcb_take_socket makes this
// file the owner (Xlib hands over what it has buffered first), and when Xlib or xcb wants the
// socket back, xcb calls giveBack, which writes out what is buffered here. Requests are laid
// out in the client's byte order, as Xlib lays out its own.
#include "x11/requests.h"

#include "x11/display.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlibint.h> // LockDisplay, FlushGC and _XEventsQueued
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <sys/uio.h>

namespace x11::requests {
namespace {

enum Opcode : std::uint8_t {
    kGetInputFocus = 43,
    kCopyArea = 62,
    kPolySegment = 66,
    kPolyFillRectangle = 70,
    kPolyFillArc = 71,
};

// Items Xlib joins into one request at most: filled rectangles and arcs, and thin lines (the
// drawing half draws every line with a thin-line GC).
constexpr unsigned kJoinedRectangles = 256, kJoinedArcs = 256, kJoinedSegments = 1024;

// A poly request's fixed part: opcode, unused byte, length in 4-byte units, drawable, GC.
struct PolyHeader {
    std::uint8_t opcode;
    std::uint8_t unused;
    std::uint16_t length;
    std::uint32_t drawable;
    std::uint32_t gc;
};
static_assert(sizeof(PolyHeader) == 12);

constexpr std::size_t kBufferBytes = 16384; // as large as Xlib's own
constexpr std::size_t kNone = ~std::size_t(0);
// The X protocol's sequence numbers are 16 bits on the wire: a reply is asked for (XSync) well
// before 65536 requests have gone without one, so that every answer is matched to its request.
constexpr unsigned long kUnansweredMax = 60000;

alignas(8) unsigned char g_buffer[kBufferBytes];
std::size_t g_used = 0;
std::size_t g_joinable = kNone; // where the request that items may still join starts
unsigned g_buffered = 0;        // requests in the buffer
std::uint64_t g_takenAt = 0;    // the sequence number of the last request sent before the take
unsigned long g_made = 0;       // requests made since the socket was taken, written out or not
unsigned long g_allowed = 0;    // how many may be made before a reply is asked for
std::uint64_t g_answered = 0;   // the last request a round trip of this file saw answered
bool g_holding = false;
xcb_connection_t* g_connection = nullptr;

// Sends what is buffered, keeping the socket. On a broken connection xcb drops it, and Xlib
// reports the loss at its next use of the connection.
void writeOut() {
    if (g_used == 0)
        return;
    iovec v{g_buffer, g_used};
    xcb_writev(g_connection, &v, 1, g_buffered);
    g_used = 0;
    g_buffered = 0;
    g_joinable = kNone;
}

// xcb wants the socket back: Xlib is about to send, read or wait, and counts from here on every
// request written here as sent.
void giveBack(void*) {
    writeOut();
    g_holding = false;
    g_made = 0;
}

std::uint64_t lastAnswered(Display* dpy) {
    std::uint64_t xlib = LastKnownRequestProcessed(dpy);
    return xlib > g_answered ? xlib : g_answered;
}

} // namespace

bool hold() {
    Display* dpy = display();
    if (g_holding) {
        if (g_made < g_allowed)
            return true;
        roundTrip(); // every request so far answered: the count starts again
        return g_holding;
    }
    if (!g_connection)
        g_connection = XGetXCBConnection(dpy);
    std::uint64_t sent = 0;
    if (!xcb_take_socket(g_connection, giveBack, nullptr, 0, &sent))
        return false;
    g_holding = true;
    g_takenAt = sent;
    std::uint64_t unanswered = sent - lastAnswered(dpy);
    g_allowed = unanswered < kUnansweredMax ? kUnansweredMax - unanswered : 0;
    return true;
}

void roundTrip() {
    if (!g_holding && !hold()) {
        XSync(display(), False); // the connection is broken: Xlib finds out and says so
        return;
    }
    if (g_used + 4 > kBufferBytes)
        writeOut();
    struct {
        std::uint8_t opcode, unused;
        std::uint16_t length;
    } request{kGetInputFocus, 0, 1};
    std::memcpy(g_buffer + g_used, &request, sizeof request);
    g_used += sizeof request;
    g_joinable = kNone;
    ++g_buffered;
    std::uint64_t sequence = g_takenAt + ++g_made;
    writeOut();
    // The reply comes after the server has carried out every request before it; events and
    // errors read on the way wait in xcb's queue for Xlib, which reads them from there.
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_wait_for_reply64(g_connection, sequence, &error));
    std::free(error);
    g_answered = sequence;
    // Xlib counts the requests still unanswered from the last answer it has read itself, and
    // makes a round trip of its own once that count nears the 16-bit limit. This answer covers
    // every request Xlib knows it has sent, so its count starts again from there. (Xlib learns
    // of the requests written here when it takes the socket back; its answered mark never goes
    // past what it knows it has sent.)
    Display* dpy = display();
    unsigned long known = NextRequest(dpy) - 1;
    if (dpy->last_request_read < known)
        dpy->last_request_read = known;
    g_made = 0;
    g_takenAt = sequence;
    g_allowed = kUnansweredMax;
}

bool unanswered(Display* dpy) {
    std::uint64_t last = g_holding ? g_takenAt + g_made : NextRequest(dpy) - 1;
    return last > lastAnswered(dpy);
}

void readWaiting() {
    Display* dpy = display();
    LockDisplay(dpy);
    _XEventsQueued(dpy, QueuedAfterReading);
    UnlockDisplay(dpy);
}

bool holding() {
    return g_holding;
}

void send() {
    if (g_holding)
        writeOut();
}

namespace {

// Xlib keeps a GC's changes until the GC is next used in a request. They are sent before this
// file's request that uses it, as Xlib's own requests send them: with the display locked, since
// sending may read what the server has sent and run the error handler, which unlocks and locks
// the display around itself. Xlib takes the socket back for them when this file holds it, so
// they reach the server first.
void sendGcChanges(GC gc) {
    if (!gc->dirty)
        return;
    Display* dpy = display();
    LockDisplay(dpy);
    FlushGC(dpy, gc);
    UnlockDisplay(dpy);
}

// Room for one item of `itemBytes` of a poly request on d and gc: joined to the request before
// it where Xlib would join it (the same kind, drawable and GC, fewer than `join` items, and
// still in the buffer), else at the end of a new one. nullptr when nothing can be sent.
void* polyItem(std::uint8_t opcode, Drawable d, GC gc, std::size_t itemBytes, unsigned join) {
    sendGcChanges(gc);
    if (!hold())
        return nullptr;
    std::uint32_t gcId = std::uint32_t(gc->gid);
    if (g_joinable != kNone) {
        auto* h = reinterpret_cast<PolyHeader*>(g_buffer + g_joinable);
        std::size_t items = (std::size_t(h->length) * 4 - sizeof(PolyHeader)) / itemBytes;
        if (h->opcode == opcode && h->drawable == d && h->gc == gcId && items < join &&
            g_used + itemBytes <= kBufferBytes) {
            h->length = std::uint16_t(h->length + itemBytes / 4);
            void* item = g_buffer + g_used;
            g_used += itemBytes;
            return item;
        }
    }
    if (g_used + sizeof(PolyHeader) + itemBytes > kBufferBytes)
        writeOut();
    PolyHeader h{opcode, 0, std::uint16_t((sizeof(PolyHeader) + itemBytes) / 4), std::uint32_t(d),
                 gcId};
    std::memcpy(g_buffer + g_used, &h, sizeof h);
    g_joinable = g_used;
    g_used += sizeof h;
    ++g_buffered;
    ++g_made;
    void* item = g_buffer + g_used;
    g_used += itemBytes;
    return item;
}

template <class Item> void putItem(void* at, const Item& item) {
    if (at)
        std::memcpy(at, &item, sizeof item);
}

} // namespace

void fillRectangle(Drawable d, GC gc, std::int16_t x, std::int16_t y, std::uint16_t width,
                   std::uint16_t height) {
    struct {
        std::int16_t x, y;
        std::uint16_t width, height;
    } r{x, y, width, height};
    putItem(polyItem(kPolyFillRectangle, d, gc, sizeof r, kJoinedRectangles), r);
}

void fillArc(Drawable d, GC gc, std::int16_t x, std::int16_t y, std::uint16_t width,
             std::uint16_t height, std::int16_t start, std::int16_t sweep) {
    struct {
        std::int16_t x, y;
        std::uint16_t width, height;
        std::int16_t start, sweep;
    } a{x, y, width, height, start, sweep};
    putItem(polyItem(kPolyFillArc, d, gc, sizeof a, kJoinedArcs), a);
}

void segment(Drawable d, GC gc, std::int16_t x1, std::int16_t y1, std::int16_t x2,
             std::int16_t y2) {
    struct {
        std::int16_t x1, y1, x2, y2;
    } s{x1, y1, x2, y2};
    putItem(polyItem(kPolySegment, d, gc, sizeof s, kJoinedSegments), s);
}

void copyArea(Drawable from, Drawable to, GC gc, std::int16_t xFrom, std::int16_t yFrom,
              std::uint16_t width, std::uint16_t height, std::int16_t xTo, std::int16_t yTo) {
    sendGcChanges(gc);
    if (!hold())
        return;
    struct {
        std::uint8_t opcode, unused;
        std::uint16_t length;
        std::uint32_t from, to, gc;
        std::int16_t xFrom, yFrom, xTo, yTo;
        std::uint16_t width, height;
    } r{kCopyArea,
        0,
        7,
        std::uint32_t(from),
        std::uint32_t(to),
        std::uint32_t(gc->gid),
        xFrom,
        yFrom,
        xTo,
        yTo,
        width,
        height};
    static_assert(sizeof r == 28);
    if (g_used + sizeof r > kBufferBytes)
        writeOut();
    std::memcpy(g_buffer + g_used, &r, sizeof r);
    g_used += sizeof r;
    g_joinable = kNone;
    ++g_buffered;
    ++g_made;
}

void forget() {
    // Closing the display takes the socket back first (its XSync); this only forgets the
    // connection itself.
    g_used = 0;
    g_buffered = 0;
    g_joinable = kNone;
    g_made = 0;
    g_takenAt = 0;
    g_answered = 0;
    g_holding = false;
    g_connection = nullptr;
}

} // namespace x11::requests
