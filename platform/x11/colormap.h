// SPDX-License-Identifier: MIT
// Colours allocated from a colormap, for the visuals whose pixels cannot be computed from the
// colour (see colormap.cpp), and the channels of a pixel. Only display.cpp uses this.
#pragma once

#include <X11/Xlib.h>

namespace x11::cmap {

// Where one channel (red, green or blue) stands in a pixel of a visual: its mask, the place of
// its lowest bit and how many bits it has.
struct ChannelLayout {
    unsigned long mask = 0;
    int shift = 0;
    int bits = 0;
};
ChannelLayout channelLayout(unsigned long mask);

// The pixel of a 0x00BBGGRR colour: its own read-only cell, or the nearest one when the
// colormap is full. A round trip the first time a colour is asked for.
unsigned long pixelOf(Display* dpy, Colormap cmap, Visual* vis, unsigned long colorref);
// The 0x00BBGGRR colour a pixel shows.
unsigned long colorOf(Display* dpy, Colormap cmap, unsigned long pixel);
// Drops what is remembered (the connection closes; its cells go with it).
void forget();

} // namespace x11::cmap
