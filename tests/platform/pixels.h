// SPDX-License-Identifier: MIT
// Pixels of a drawable of the test display as COLORREFs, read from the server in one request.
#pragma once

#include "winsys.h"
#include "x11/display.h"

#include <X11/Xutil.h>
#include <cstddef>
#include <vector>

namespace testpixels {

// A pixel of a TrueColor visual (0x00RRGGBB) as 0x00BBGGRR.
inline COLORREF colorOfPixel(unsigned long pixel) {
    return COLORREF(((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16));
}

// The colours of a rectangle of `d`, row by row; empty when it cannot be read.
inline std::vector<COLORREF> readPixels(Drawable d, int x, int y, int width, int height) {
    std::vector<COLORREF> out;
    XImage* img =
        XGetImage(x11::display(), d, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!img)
        return out;
    out.reserve(std::size_t(width) * std::size_t(height));
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            out.push_back(colorOfPixel(XGetPixel(img, i, j)));
    XDestroyImage(img);
    return out;
}

} // namespace testpixels
