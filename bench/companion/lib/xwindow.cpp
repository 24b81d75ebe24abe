// SPDX-License-Identifier: MIT
// Plain windows, pixel read-back and colours (see xwindow.h).
#include "xwindow.h"

#include "frame_work.h"
#include "xpixels.h"

#include <X11/Xutil.h>

namespace bench {
namespace {

// Opens a fixed-size window, reads drawables back as RGB, times bare round trips and allocates
// colours, with no state kept between calls. openPictureWindow waits with the predicate here,
// which picks out the MapNotify of its own window and leaves other events in the queue. The
// remaining functions each work alone on the connection they are given.
Bool isMapNotify(Display*, XEvent* e, XPointer arg) {
    return e->type == MapNotify && e->xmap.window == *reinterpret_cast<Window*>(arg);
}

} // namespace

Window openPictureWindow(Display* dpy, int x, int y, int width, int height, const char* title) {
    int screen = DefaultScreen(dpy);
    Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), x, y, unsigned(width),
                                   unsigned(height), 0, 0, BlackPixel(dpy, screen));
    if (!w)
        return 0;
    XStoreName(dpy, w, title);
    XSizeHints hints{};
    // Equal minimum and maximum sizes ask the window manager to keep the window at the picture's
    // size.
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.x = x, hints.y = y;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(dpy, w, &hints);
    // Must come before the map request: a MapNotify sent before it was selected would be lost, and
    // XIfEvent would wait without end.
    XSelectInput(dpy, w, StructureNotifyMask);
    XMapWindow(dpy, w);
    XEvent e;
    XIfEvent(dpy, &e, isMapNotify, reinterpret_cast<XPointer>(&w));
    XSelectInput(dpy, w, NoEventMask); // nothing is read from it from now on
    return w;
}

std::vector<std::uint32_t> readPixels(Display* dpy, Drawable d, int width, int height) {
    // Pixel values are decoded by the default visual, so the drawable should hold pixels of that
    // format.
    const Visual& visual = *DefaultVisual(dpy, DefaultScreen(dpy));
    std::vector<std::uint32_t> out;
    for (unsigned long p : toolkit::readPixelValues(dpy, d, 0, 0, width, height))
        out.push_back(toolkit::rgbOfPixel(p, visual));
    return out;
}

void timeRoundTrips(Display* dpy, int n, std::vector<double>& outUs) {
    XSync(dpy, False); // whatever was queued before goes out untimed
    for (int k = 0; k < n; ++k) {
        std::uint64_t t0 = monotonicNanos();
        XSync(dpy, False);
        // Added after what outUs already holds; 2500 ns becomes 2.5.
        outUs.push_back(double(monotonicNanos() - t0) / 1000.0);
    }
}

unsigned long allocPixel(Display* dpy, std::uint32_t colorref) {
    XColor c{};
    // Red is the low byte. Multiplying by 257 stretches 8 bits over the 16 that X uses: 0xFF
    // becomes 0xFFFF and 0x80 becomes 0x8080.
    c.red = std::uint16_t((colorref & 0xFF) * 257);
    c.green = std::uint16_t(((colorref >> 8) & 0xFF) * 257);
    c.blue = std::uint16_t(((colorref >> 16) & 0xFF) * 257);
    c.flags = DoRed | DoGreen | DoBlue;
    XAllocColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &c);
    return c.pixel;
}

} // namespace bench
