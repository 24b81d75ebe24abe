// SPDX-License-Identifier: MIT
// Pixels of a drawable of the test display as COLORREFs, read from the server in one request.
#pragma once

#include "winsys.h"
#include "x11/display.h"
#include "xpixels.h"

#include <vector>

namespace testpixels {

// A pixel of a TrueColor visual (0x00RRGGBB) as 0x00BBGGRR.
inline COLORREF colorOfPixel(unsigned long pixel) {
    return COLORREF(((pixel >> 16) & 0xFF) | (pixel & 0xFF00) | ((pixel & 0xFF) << 16));
}

// The colours of a rectangle of `d`, row by row; empty when it cannot be read.
inline std::vector<COLORREF> readPixels(Drawable d, int x, int y, int width, int height) {
    std::vector<COLORREF> out;
    for (unsigned long p : toolkit::readPixelValues(x11::display(), d, x, y, width, height))
        out.push_back(colorOfPixel(p));
    return out;
}

} // namespace testpixels
