// SPDX-License-Identifier: MIT
// Reading what an X server shows, for the tools that look at the program from outside: the
// pixel values of a drawable, read back in one request, and those values as colours, either
// through a visual's channel masks or through a colormap.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace toolkit {

// The pixel values of the rectangle (x, y, width, height) of `d` as the server holds them, row
// by row, in one GetImage request. Empty when it cannot be read: no size, a rectangle not wholly
// inside the drawable (or inside the screen, for a window), a drawable that is gone. The error
// the server sends for such a read goes to the connection's error handler, as for any request.
std::vector<unsigned long> readPixelValues(Display* dpy, Drawable d, int x, int y, int width,
                                           int height);

// Where one channel (red, green or blue) of a TrueColor or DirectColor visual lies in a pixel
// value: the mask's lowest bit and its number of bits. An empty mask is {0, 0}.
struct MaskField {
    int shift;
    int bits;
};
MaskField maskField(unsigned long mask);

// The channel's entry in `pixel`, 0 .. 2^bits - 1.
unsigned long maskEntry(unsigned long pixel, unsigned long mask);

// The channel's entry in `pixel` scaled to 0..255; 0 for an empty mask.
std::uint32_t channelOf(unsigned long pixel, unsigned long mask);

// A pixel value of a TrueColor visual as 0x00RRGGBB, through the visual's masks.
std::uint32_t rgbOfPixel(unsigned long pixel, const Visual& visual);

// Pixel values as 0x00RRGGBB through the colormap `cmap`: what the screen shows for them, right
// for every visual class. Each distinct value is asked for once, in a few QueryColors requests.
std::vector<std::uint32_t> colorsThrough(Display* dpy, Colormap cmap,
                                         const std::vector<unsigned long>& pixels);

} // namespace toolkit
