// SPDX-License-Identifier: MIT
// Pixel read-back and colours (see xpixels.h).
#include "xpixels.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstddef>

namespace toolkit {

std::vector<unsigned long> readPixelValues(Display* dpy, Drawable d, int x, int y, int width,
                                           int height) {
    std::vector<unsigned long> out;
    // The sizes are passed on as unsigned, where a negative one would turn into a huge one.
    if (width <= 0 || height <= 0)
        return out;
    XImage* img = XGetImage(dpy, d, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!img)
        return out;
    out.reserve(std::size_t(width) * std::size_t(height));
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            out.push_back(XGetPixel(img, col, row));
    XDestroyImage(img);
    return out;
}

// The zero bits below the field give its shift, the set bits its width: 0x07e0 gives {5, 6}. An
// empty mask is taken out first, since its count of zeros would be the full width of the type,
// which is no valid shift.
MaskField maskField(unsigned long mask) {
    if (!mask)
        return {0, 0};
    return {std::countr_zero(mask), std::popcount(mask)};
}

unsigned long maskEntry(unsigned long pixel, unsigned long mask) {
    return mask ? (pixel & mask) >> maskField(mask).shift : 0;
}

std::uint32_t channelOf(unsigned long pixel, unsigned long mask) {
    if (!mask)
        return 0;
    // The largest entry the field can hold, so that a full channel maps to exactly 255. Under
    // 0x07e0 the pixel 0x0400 has entry 32 of 63, and 32 * 255 / 63 gives 129.
    unsigned long max = mask >> maskField(mask).shift;
    return std::uint32_t(maskEntry(pixel, mask) * 255 / max);
}

std::uint32_t rgbOfPixel(unsigned long pixel, const Visual& visual) {
    return channelOf(pixel, visual.red_mask) << 16 | channelOf(pixel, visual.green_mask) << 8 |
           channelOf(pixel, visual.blue_mask);
}

std::vector<std::uint32_t> colorsThrough(Display* dpy, Colormap cmap,
                                         const std::vector<unsigned long>& pixels) {
    // Sorted and without duplicates, so a binary search below finds each pixel, and its position
    // here is also its index in `cells`.
    std::vector<unsigned long> distinct = pixels;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<XColor> cells(distinct.size());
    for (std::size_t n = 0; n < distinct.size(); ++n)
        cells[n].pixel = distinct[n];
    // A request of a server without BIG-REQUESTS holds at most 262140 bytes; 16384 cells take
    // 64 KiB of one.
    constexpr std::size_t kCellsPerRequest = 16384;
    // The colours are written back into the same cells. The last batch may be shorter: 40000 cells
    // go as 16384, 16384 and 7232.
    for (std::size_t at = 0; at < cells.size(); at += kCellsPerRequest)
        XQueryColors(dpy, cmap, cells.data() + at,
                     int(std::min(kCellsPerRequest, cells.size() - at)));
    std::vector<std::uint32_t> out;
    out.reserve(pixels.size());
    for (unsigned long p : pixels) {
        const XColor& c = cells[std::size_t(std::lower_bound(distinct.begin(), distinct.end(), p) -
                                            distinct.begin())];
        // Channels of an XColor have 16 bits; the upper eight are kept, so 0xffff becomes 0xff.
        out.push_back(std::uint32_t(c.red >> 8) << 16 | std::uint32_t(c.green >> 8) << 8 |
                      std::uint32_t(c.blue >> 8));
    }
    return out;
}

} // namespace toolkit
