// SPDX-License-Identifier: MIT
// xshot: writes a PNG of an X window (the root window when none is named), for looking at what
// the program shows on a private server. Usage: xshot FILE.png [WINDOW-ID [SCALE]]
#include "png_writer.h"
#include "xpixels.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xshot FILE.png [WINDOW-ID]\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "xshot: cannot open the display\n");
        return 1;
    }
    Window w = argc > 2 ? Window(std::strtoul(argv[2], nullptr, 0)) : DefaultRootWindow(dpy);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, w, &attrs)) {
        std::fprintf(stderr, "xshot: no such window\n");
        return 1;
    }
    std::vector<unsigned long> pixels =
        toolkit::readPixelValues(dpy, w, 0, 0, attrs.width, attrs.height);
    if (pixels.empty()) {
        std::fprintf(stderr, "xshot: the window's pixels cannot be read\n");
        return 1;
    }
    // Pixels become colours through the window's colormap, which is right for every visual.
    std::vector<std::uint32_t> colors = toolkit::colorsThrough(dpy, attrs.colormap, pixels);
    int scale = argc > 3 ? std::atoi(argv[3]) : 1;
    if (scale < 1 || scale > 16)
        scale = 1;
    std::vector<BYTE> rgba;
    rgba.reserve(size_t(attrs.width) * size_t(attrs.height) * 4 * size_t(scale * scale));
    for (int y = 0; y < attrs.height * scale; ++y)
        for (int x = 0; x < attrs.width * scale; ++x) {
            std::uint32_t p =
                colors[std::size_t(y / scale) * std::size_t(attrs.width) + std::size_t(x / scale)];
            rgba.insert(rgba.end(), {BYTE(p >> 16), BYTE(p >> 8), BYTE(p), 255});
        }
    std::vector<BYTE> png = EncodePng(attrs.width * scale, attrs.height * scale, rgba);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size()) {
        std::fprintf(stderr, "xshot: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fclose(f);
    XCloseDisplay(dpy);
    return 0;
}
