// SPDX-License-Identifier: MIT
// The drawing requests of a frame, written straight into the connection that Xlib shares with
// xcb: fills of rectangles and arcs, thin lines and copies. They take the write side of the
// socket from Xlib through xcb's hand-over (the one Xlib itself uses) and keep it until Xlib or
// xcb asks for it back, which writes them out first: so the requests of both reach the server
// in the order they were made, their sequence numbers stay Xlib's, their errors reach Xlib's
// handlers as errors of any other request, and no request pays Xlib's locking and buffering.
// Consecutive requests of one kind on one drawable and GC are joined into one request, as Xlib
// joins them, so the server sees the same requests as before.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace x11::requests {

// Each appends one item to the buffer (joined to the request before it where Xlib would join
// it), after Xlib has sent what it holds of the GC's changes. gc is a GC of Xlib's.
void fillRectangle(Drawable d, GC gc, std::int16_t x, std::int16_t y, std::uint16_t width,
                   std::uint16_t height);
void fillArc(Drawable d, GC gc, std::int16_t x, std::int16_t y, std::uint16_t width,
             std::uint16_t height, std::int16_t start, std::int16_t sweep);
void segment(Drawable d, GC gc, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void copyArea(Drawable from, Drawable to, GC gc, std::int16_t xFrom, std::int16_t yFrom,
              std::uint16_t width, std::uint16_t height, std::int16_t xTo, std::int16_t yTo);

// Takes the socket, if this file does not hold it already, so that the requests that follow
// go out without waiting for it; false when the connection cannot lend it.
bool hold();
// Whether this file holds the socket.
bool holding();
// Writes out what is buffered here, keeping the socket.
void send();
// Returns once the server has carried out every request made so far, Xlib's and these: one
// GetInputFocus and its reply, as XSync makes them. Its reply is read here, not by Xlib; the
// events and errors that came before it reach Xlib's queue and handlers as usual.
void roundTrip();
// Whether a request made so far, Xlib's or these, has not been answered yet.
bool unanswered(Display* dpy);
// Has Xlib read what the server has sent so far, without waiting: the events a round trip here
// left in xcb's queue join Xlib's queue behind those already there. (XEventsQueued and
// XPending read nothing while Xlib's queue holds an event.)
void readWaiting();

// The connection is about to close: nothing is held for it any more.
void forget();

} // namespace x11::requests
