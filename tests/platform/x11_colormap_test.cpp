// SPDX-License-Identifier: MIT
// Colours on colormapped visuals once the colormap is full: the nearest colour it holds stands
// in, for DirectColor each channel on its own. Each case runs on a private server of its own
// whose default visual is of the class at hand, with a colormap the test fills itself.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "x11/colormap.h"
#include "xpixels.h"
#include "xvfb.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr unsigned long Colorref(unsigned long r, unsigned long g, unsigned long b) {
    return r | g << 8 | b << 16;
}

std::string Hex(unsigned long colorref) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06lX", colorref);
    return text;
}

// A server of one visual class and a connection to it; the layer's remembered colours are
// dropped before and after, as when its own connection closes.
class Server {
  public:
    Server(const char* screen, const char* cls) : xvfb_(screen, {"-cc", cls}) {
        x11::cmap::forget();
        if (!xvfb_.display().empty())
            dpy_ = XOpenDisplay(xvfb_.display().c_str());
    }
    ~Server() {
        x11::cmap::forget();
        if (dpy_)
            XCloseDisplay(dpy_);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    Display* dpy() const { return dpy_; }
    Visual* visual() const { return DefaultVisual(dpy_, DefaultScreen(dpy_)); }
    std::string error() const { return xvfb_.error(); }
    // A colormap of the default visual, every cell writable and none free.
    Colormap fullColormap() const {
        return XCreateColormap(dpy_, DefaultRootWindow(dpy_), visual(), AllocAll);
    }

  private:
    testsupport::Xvfb xvfb_;
    Display* dpy_ = nullptr;
};

XColor Cell(unsigned long pixel, unsigned long colorref, char flags = DoRed | DoGreen | DoBlue) {
    XColor c{};
    c.pixel = pixel;
    c.red = (unsigned short)((colorref & 0xFF) * 0x101);
    c.green = (unsigned short)(((colorref >> 8) & 0xFF) * 0x101);
    c.blue = (unsigned short)(((colorref >> 16) & 0xFF) * 0x101);
    c.flags = flags;
    return c;
}

// A full PseudoColor map of a dull grey with a few clear colours among it: each colour asked
// for gets the cell nearest to it, which shows that cell's colour, and the same cell again.
TEST(Colormap, AFullPseudoColorMapLendsTheNearestCell) {
    Server server("640x480x8", "3");
    ASSERT_NE(server.dpy(), nullptr) << server.error();
    ASSERT_EQ(server.visual()->c_class, PseudoColor);
    Display* dpy = server.dpy();
    Colormap cmap = server.fullColormap();
    const int n = server.visual()->map_entries;
    ASSERT_EQ(n, 256);
    const std::pair<unsigned long, unsigned long> kClear[] = {
        {17, Colorref(255, 0, 0)},      {200, Colorref(0, 0, 255)}, {5, Colorref(255, 255, 255)},
        {250, Colorref(0, 128, 0)},     {0, Colorref(0, 0, 0)},     {255, Colorref(250, 250, 0)},
        {128, Colorref(200, 200, 200)},
    };
    std::vector<unsigned long> colorOfCell(std::size_t(n), Colorref(96, 96, 96));
    for (auto [pixel, color] : kClear)
        colorOfCell[pixel] = color;
    std::vector<XColor> cells;
    for (int i = 0; i < n; ++i)
        cells.push_back(Cell((unsigned long)i, colorOfCell[std::size_t(i)]));
    XStoreColors(dpy, cmap, cells.data(), n);

    const struct {
        unsigned long want, pixel;
    } kCases[] = {
        {Colorref(230, 20, 10), 17},    {Colorref(10, 10, 180), 200}, {Colorref(255, 255, 255), 5},
        {Colorref(20, 110, 30), 250},   {Colorref(8, 4, 0), 0},       {Colorref(255, 230, 40), 255},
        {Colorref(180, 190, 210), 128}, {Colorref(230, 240, 250), 5},
    };
    for (auto [want, pixel] : kCases) {
        SCOPED_TRACE(Hex(want));
        unsigned long got = x11::cmap::pixelOf(dpy, cmap, server.visual(), want);
        EXPECT_EQ(got, pixel);
        EXPECT_EQ(Hex(x11::cmap::colorOf(dpy, cmap, got)), Hex(colorOfCell[got & 0xFF]));
        EXPECT_EQ(x11::cmap::pixelOf(dpy, cmap, server.visual(), want), got)
            << "another cell the second time";
    }
    // A colour between the clear ones and the grey: the grey.
    unsigned long grey = x11::cmap::pixelOf(dpy, cmap, server.visual(), Colorref(100, 90, 110));
    EXPECT_EQ(x11::cmap::colorOf(dpy, cmap, grey), Colorref(96, 96, 96)) << grey;
    XFreeColormap(dpy, cmap);
}

// The shared default map, filled up by another client after this one had its colours: those
// colours stand in for new ones near them, as do the other client's. (The colours are none of
// those the server puts in the map when it starts.)
TEST(Colormap, ColoursHadBeforeTheMapFilledUpStandIn) {
    Server server("640x480x8", "3");
    ASSERT_NE(server.dpy(), nullptr) << server.error();
    Display* dpy = server.dpy();
    Colormap cmap = DefaultColormap(dpy, DefaultScreen(dpy));
    const unsigned long kMine[] = {Colorref(0x30, 0x90, 0x70), Colorref(0xC8, 0x38, 0x10)};
    unsigned long mine[2];
    for (int i = 0; i < 2; ++i) {
        mine[i] = x11::cmap::pixelOf(dpy, cmap, server.visual(), kMine[i]);
        EXPECT_EQ(Hex(x11::cmap::colorOf(dpy, cmap, mine[i])), Hex(kMine[i]));
    }

    Display* other = XOpenDisplay(DisplayString(dpy));
    ASSERT_NE(other, nullptr);
    std::vector<unsigned long> taken;
    unsigned long pixel = 0;
    while (XAllocColorCells(other, cmap, False, nullptr, 0, &pixel, 1))
        taken.push_back(pixel);
    ASSERT_FALSE(taken.empty());
    std::vector<XColor> cells;
    for (unsigned long p : taken)
        cells.push_back(Cell(p, Colorref(0x28, 0x28, 0x28)));
    cells.back() = Cell(taken.back(), Colorref(0x80, 0x20, 0xD0));
    XStoreColors(other, cmap, cells.data(), int(cells.size()));
    XColor probe = Cell(0, Colorref(0x12, 0x34, 0x56));
    ASSERT_FALSE(XAllocColor(other, cmap, &probe)) << "the map is not full";

    EXPECT_EQ(x11::cmap::pixelOf(dpy, cmap, server.visual(), Colorref(0x34, 0x8C, 0x74)), mine[0]);
    EXPECT_EQ(x11::cmap::pixelOf(dpy, cmap, server.visual(), Colorref(0xC4, 0x3C, 0x14)), mine[1]);
    EXPECT_EQ(x11::cmap::pixelOf(dpy, cmap, server.visual(), Colorref(0x82, 0x22, 0xCE)),
              taken.back());
    XCloseDisplay(other);
}

// A DirectColor map whose three channels each hold four levels, in a different order in each
// channel: every channel of a colour gets its own nearest level, wherever in its map it lies.
TEST(Colormap, AFullDirectColorMapLendsTheNearestLevelOfEachChannel) {
    for (const char* screen : {"640x480x24", "640x480x16"}) {
        SCOPED_TRACE(screen);
        Server server(screen, "5");
        ASSERT_NE(server.dpy(), nullptr) << server.error();
        Visual* vis = server.visual();
        ASSERT_EQ(vis->c_class, DirectColor);
        Display* dpy = server.dpy();
        Colormap cmap = server.fullColormap();

        // Channel c's level at entry j of its map: four runs of equal length.
        const std::array<std::array<int, 4>, 3> kLevels = {{
            {0, 85, 170, 255}, // red, rising
            {255, 170, 85, 0}, // green, falling
            {170, 0, 255, 85}, // blue, shuffled
        }};
        const unsigned long masks[3] = {vis->red_mask, vis->green_mask, vis->blue_mask};
        const char flags[3] = {DoRed, DoGreen, DoBlue};
        std::vector<XColor> cells;
        for (int c = 0; c < 3; ++c) {
            toolkit::MaskField field = toolkit::maskField(masks[c]);
            int entries = 1 << field.bits;
            for (int j = 0; j < entries; ++j) {
                int level = kLevels[std::size_t(c)][std::size_t(j * 4 / entries)];
                unsigned long v = (unsigned long)level;
                cells.push_back(Cell((unsigned long)j << field.shift, Colorref(v, v, v), flags[c]));
            }
        }
        XStoreColors(dpy, cmap, cells.data(), int(cells.size()));

        // The level of each channel of the colour, and the nearest level to it.
        const struct {
            unsigned long want;
            std::array<int, 3> level; // index into kLevels of red, green and blue
        } kCases[] = {
            {Colorref(100, 200, 30), {1, 1, 1}}, // 85, 170, 0
            {Colorref(250, 10, 140), {3, 3, 0}}, // 255, 0, 170
            {Colorref(0, 255, 255), {0, 0, 2}},  // 0, 255, 255
            {Colorref(160, 60, 70), {2, 2, 3}},  // 170, 85, 85
        };
        for (const auto& [want, level] : kCases) {
            SCOPED_TRACE(Hex(want));
            unsigned long pixel = x11::cmap::pixelOf(dpy, cmap, vis, want);
            EXPECT_EQ(pixel & ~(masks[0] | masks[1] | masks[2]), 0u) << std::hex << pixel;
            for (int c = 0; c < 3; ++c) {
                int entries = 1 << toolkit::maskField(masks[c]).bits;
                int entry = int(toolkit::maskEntry(pixel, masks[c]));
                EXPECT_EQ(entry * 4 / entries, level[std::size_t(c)])
                    << "channel " << c << ", entry " << entry << " of " << entries;
            }
        }
        XFreeColormap(dpy, cmap);
    }
}

} // namespace
