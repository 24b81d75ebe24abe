// SPDX-License-Identifier: MIT
// A bitmap in a memory context for the drawing tests, cleared to one colour, whose pixels are
// read back from the server in one request; and a way to run drawing with X errors counted.
#pragma once

#include "gdi/gdi_internal.h"
#include "winsys.h"
#include "winsys_testing.h" // before Xlib, whose Font type would shadow TestingObjectKind::Font
#include "x11/display.h"

#include "pixels.h" // after winsys_testing.h, since it brings in Xlib

#include <X11/Xutil.h>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testgdi {

using testpixels::colorOfPixel;

class Canvas {
  public:
    Canvas(int width, int height, COLORREF background = 0)
        : width_(width), height_(height), dc_(CreateCompatibleDC(0)) {
        // A bitmap compatible with a window's depth: make it through a real window context.
        window_ = XCreateSimpleWindow(x11::display(), x11::rootWindow(), 0, 0, 1, 1, 0, 0, 0);
        HDC wdc = gdi::createWindowContext(x11::Id(window_));
        bitmap_ = CreateCompatibleBitmap(wdc, width, height);
        gdi::releaseWindowContext(wdc);
        old_ = SelectObject(dc_, bitmap_);
        clear(background);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
        XDestroyWindow(x11::display(), window_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void clear(COLORREF color) {
        HBRUSH b = CreateSolidBrush(color);
        RECT r{0, 0, std::int16_t(width_), std::int16_t(height_)};
        FillRect(dc_, &r, b);
        DeleteObject(b);
    }

    // Every pixel as 0x00BBGGRR, row by row.
    std::vector<COLORREF> read() const {
        return testpixels::readPixels(gdi::pixmapOf(bitmap_), 0, 0, width_, height_);
    }

    // The picture as text, one character per pixel from `legend` (colour -> char), '?' for
    // any other colour: what a failing test prints.
    std::string picture(const std::vector<std::pair<COLORREF, char>>& legend) const {
        auto px = read();
        std::string s;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                char c = '?';
                for (auto [color, ch] : legend)
                    if (px[size_t(y * width_ + x)] == color)
                        c = ch;
                s += c;
            }
            s += '\n';
        }
        return s;
    }

  private:
    int width_, height_;
    HDC dc_;
    Window window_ = 0;
    HBITMAP bitmap_ = 0;
    HGDIOBJ old_ = 0;
};

// Runs fn with X errors trapped; the code of the first error, 0 when there was none.
template <class Fn> int xErrorsDuring(Fn&& fn) {
    return x11::trapErrors([](void* arg) { (*static_cast<Fn*>(arg))(); }, &fn);
}

// Fills a pixmap of the screen's depth from 0x00BBGGRR values, row by row, in one request.
inline void putPixels(x11::Id pixmap, int width, int height, const COLORREF* colorrefs) {
    Display* dpy = x11::display();
    XImage* image = XCreateImage(dpy, x11::visual(), unsigned(x11::depth()), ZPixmap, 0, nullptr,
                                 unsigned(width), unsigned(height), 32, 0);
    if (!image)
        return;
    // XDestroyImage frees the data with free(), so it comes from malloc.
    image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(height)));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            XPutPixel(image, x, y, x11::pixelOf(colorrefs[size_t(y) * size_t(width) + size_t(x)]));
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XPutImage(dpy, pixmap, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
    XFreeGC(dpy, gc);
    XDestroyImage(image);
}

// A bitmap in the screen's depth holding `pixels` (0x00BBGGRR, row by row); 0 when the size
// is empty or beyond 32767.
inline HBITMAP createBitmap(int width, int height, const COLORREF* pixels) {
    if (!pixels || width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return 0;
    HDC screen = GetDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(0, screen);
    if (bitmap)
        putPixels(gdi::pixmapOf(bitmap), width, height, pixels);
    return bitmap;
}

} // namespace testgdi
