// SPDX-License-Identifier: MIT
// Colours on a visual that does not compute its pixels (PseudoColor, GrayScale, StaticColor,
// StaticGray, DirectColor): each colour is allocated once as a read-only cell of the default
// colormap, shared with every other client that asks for it, and remembered. When the colormap
// is full, the nearest colour it holds stands in.
#include "x11/colormap.h"

#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace x11::cmap {
namespace {

std::unordered_map<unsigned long, unsigned long> g_pixelOf; // 0x00BBGGRR -> pixel
std::unordered_map<unsigned long, unsigned long> g_colorOf; // pixel -> the colour it shows
std::vector<XColor> g_cells;                                // read once the colormap is full

unsigned long colorrefOf(const XColor& c) {
    return (c.red >> 8) | (unsigned long)(c.green >> 8) << 8 | (unsigned long)(c.blue >> 8) << 16;
}

long distance(const XColor& a, const XColor& b) {
    long dr = (a.red >> 8) - (b.red >> 8), dg = (a.green >> 8) - (b.green >> 8),
         db = (a.blue >> 8) - (b.blue >> 8);
    return dr * dr + dg * dg + db * db;
}

// Every cell of the colormap. A DirectColor cell i holds entry i of each channel's own map.
void readCells(Display* dpy, Colormap cmap, Visual* vis) {
    int n = vis->map_entries;
    g_cells.assign(std::size_t(n), XColor{});
    ChannelLayout r = channelLayout(vis->red_mask), g = channelLayout(vis->green_mask),
                  b = channelLayout(vis->blue_mask);
    for (int i = 0; i < n; ++i) {
        unsigned long v = (unsigned long)i;
        g_cells[std::size_t(i)].pixel =
            vis->c_class == DirectColor
                ? ((v << r.shift) & r.mask) | ((v << g.shift) & g.mask) | ((v << b.shift) & b.mask)
                : v;
    }
    XQueryColors(dpy, cmap, g_cells.data(), n);
}

// The nearest colour the full colormap holds; for DirectColor each channel on its own.
unsigned long nearest(const XColor& want, Visual* vis) {
    if (vis->c_class != DirectColor) {
        const XColor* best = &g_cells[0];
        for (const XColor& c : g_cells)
            if (distance(c, want) < distance(*best, want))
                best = &c;
        return best->pixel;
    }
    auto pick = [&](unsigned short XColor::*field, unsigned long mask) {
        const XColor* best = &g_cells[0];
        for (const XColor& c : g_cells)
            if (std::abs(long(c.*field) - long(want.*field)) <
                std::abs(long(best->*field) - long(want.*field)))
                best = &c;
        return best->pixel & mask;
    };
    return pick(&XColor::red, vis->red_mask) | pick(&XColor::green, vis->green_mask) |
           pick(&XColor::blue, vis->blue_mask);
}

} // namespace

ChannelLayout channelLayout(unsigned long mask) {
    ChannelLayout c{mask, 0, 0};
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.bits;
    }
    return c;
}

unsigned long pixelOf(Display* dpy, Colormap cmap, Visual* vis, unsigned long colorref) {
    auto found = g_pixelOf.find(colorref);
    if (found != g_pixelOf.end())
        return found->second;
    XColor c{};
    c.red = (unsigned short)((colorref & 0xFF) * 0x101);
    c.green = (unsigned short)(((colorref >> 8) & 0xFF) * 0x101);
    c.blue = (unsigned short)(((colorref >> 16) & 0xFF) * 0x101);
    c.flags = DoRed | DoGreen | DoBlue;
    unsigned long pixel = 0;
    if (XAllocColor(dpy, cmap, &c)) {
        pixel = c.pixel;
        g_colorOf.emplace(pixel, colorrefOf(c));
    } else {
        if (g_cells.empty())
            readCells(dpy, cmap, vis);
        pixel = g_cells.empty() ? 0 : nearest(c, vis);
    }
    g_pixelOf.emplace(colorref, pixel);
    return pixel;
}

unsigned long colorOf(Display* dpy, Colormap cmap, unsigned long pixel) {
    auto found = g_colorOf.find(pixel);
    if (found != g_colorOf.end())
        return found->second;
    XColor c{};
    c.pixel = pixel;
    XQueryColor(dpy, cmap, &c);
    g_colorOf.emplace(pixel, colorrefOf(c));
    return colorrefOf(c);
}

void forget() {
    g_pixelOf.clear();
    g_colorOf.clear();
    g_cells.clear();
}

} // namespace x11::cmap
