// SPDX-License-Identifier: MIT
// Plain X windows and pixmaps for the benchmark: a window the size of the picture, mapped and
// waited for, and reading a drawable's pixels back. Used by the peers and by the plain-window
// setting of the program's own runner.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace bench {

// A top-level window of width x height at (x, y), black, mapped; returns once the server has
// mapped it. 0 on failure.
Window openPictureWindow(Display* dpy, int x, int y, int width, int height, const char* title);

// The pixels of a drawable as 0x00RRGGBB values, row by row; empty on failure.
std::vector<std::uint32_t> readPixels(Display* dpy, Drawable d, int width, int height);

// n bare round trips on the connection (XSync with nothing queued, one GetInputFocus and its
// reply), each timed alone, appended to outUs in microseconds.
void timeRoundTrips(Display* dpy, int n, std::vector<double>& outUs);

// The X pixel of a 0x00BBGGRR colour, allocated in the default colormap (one round trip).
unsigned long allocPixel(Display* dpy, std::uint32_t colorref);

} // namespace bench
