// SPDX-License-Identifier: MIT
// The tools' shared library on a private server: a channel's place in a pixel value and the
// colour it makes, pixels read back in their order, colours through a colormap in batches,
// windows found by their process at the top and inside frames, and the clock's sleep.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "display_env.h"
#include "monotonic.h"
#include "xpixels.h"
#include "xwindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace {

// Gives each test its own connection, so the windows, pixmaps and error counts of one test stay
// out of the next.
class Toolkit : public testing::Test {
  protected:
    void SetUp() override {
        dpy_ = XOpenDisplay(testsupport::displayName().c_str());
        // A fatal failure here skips the test body, but gtest still calls TearDown, hence the null
        // check there.
        ASSERT_NE(dpy_, nullptr);
    }
    void TearDown() override {
        if (dpy_)
            XCloseDisplay(dpy_);
    }
    Window root() const { return DefaultRootWindow(dpy_); }

    Display* dpy_ = nullptr;
};

// Pure arithmetic on masks, so it needs no server. A level is the entry scaled to 0..255 and cut
// down, not rounded: in 0x8410 the 5-bit red entry is 16, and 16 * 255 / 31 = 131.6 gives 131; the
// 6-bit green entry is 32, and 32 * 255 / 63 = 129.5 gives 129. The empty mask must yield zeros
// throughout.
TEST(ToolkitMasks, AChannelsFieldEntryAndLevel) {
    const struct {
        unsigned long mask, pixel;
        int shift, bits;
        unsigned long entry;
        std::uint32_t level;
    } kCases[] = {
        {0xFF0000, 0x123456, 16, 8, 0x12, 0x12},
        {0x00FF00, 0x123456, 8, 8, 0x34, 0x34},
        {0xF800, 0x8410, 11, 5, 16, 131},
        {0x07E0, 0x8410, 5, 6, 32, 129},
        {0x001F, 0xFFFF, 0, 5, 31, 255},
        {0x3FF00000, 0x3FF00000, 20, 10, 1023, 255},
        {0, 0xFFFFFF, 0, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask " << c.mask << ", pixel " << c.pixel);
        toolkit::MaskField field = toolkit::maskField(c.mask);
        EXPECT_EQ(field.shift, c.shift);
        EXPECT_EQ(field.bits, c.bits);
        EXPECT_EQ(toolkit::maskEntry(c.pixel, c.mask), c.entry);
        EXPECT_EQ(toolkit::channelOf(c.pixel, c.mask), c.level);
    }
    // Only the three masks are filled in. For 0x8410 the levels 131, 129 and 131 join to 0x838183.
    Visual rgb565{};
    rgb565.red_mask = 0xF800, rgb565.green_mask = 0x07E0, rgb565.blue_mask = 0x001F;
    EXPECT_EQ(toolkit::rgbOfPixel(0xFFFF, rgb565), 0xFFFFFFu);
    EXPECT_EQ(toolkit::rgbOfPixel(0x8410, rgb565), 0x838183u);
    EXPECT_EQ(toolkit::rgbOfPixel(0xF800, rgb565), 0xFF0000u);
}

TEST_F(Toolkit, PixelsComeBackRowByRowAndAnUnreadableAreaGivesNone) {
    const int w = 7, h = 5;
    int depth = DefaultDepth(dpy_, DefaultScreen(dpy_));
    Pixmap p = XCreatePixmap(dpy_, root(), w, h, unsigned(depth));
    GC gc = XCreateGC(dpy_, p, 0, nullptr);
    // Red holds the column plus one, green and blue the row, so every pixel differs and none is 0:
    // (2, 1) gives 0x030101. Swapped axes or a shifted row would show.
    auto valueAt = [](int x, int y) {
        return 0x010000ul * unsigned(x + 1) + 0x0101ul * unsigned(y);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            XSetForeground(dpy_, gc, valueAt(x, y));
            XFillRectangle(dpy_, p, gc, x, y, 1, 1);
        }

    std::vector<unsigned long> all = toolkit::readPixelValues(dpy_, p, 0, 0, w, h);
    ASSERT_EQ(all.size(), std::size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(all[std::size_t(y * w + x)] & 0xFFFFFF, valueAt(x, y)) << x << "," << y;
    // Three columns by two rows from (2, 1): index 2 ends the first row at x = 4, and index 3
    // starts the second at (2, 2).
    std::vector<unsigned long> part = toolkit::readPixelValues(dpy_, p, 2, 1, 3, 2);
    ASSERT_EQ(part.size(), 6u);
    EXPECT_EQ(part[0] & 0xFFFFFF, valueAt(2, 1));
    EXPECT_EQ(part[2] & 0xFFFFFF, valueAt(4, 1));
    EXPECT_EQ(part[3] & 0xFFFFFF, valueAt(2, 2));

    EXPECT_TRUE(toolkit::readPixelValues(dpy_, p, 0, 0, 0, 3).empty());
    EXPECT_TRUE(toolkit::readPixelValues(dpy_, p, 0, 0, 3, -1).empty());
    // Static because an X error handler is a plain function pointer, so the lambda can capture
    // nothing.
    static int errors;
    errors = 0;
    // Errors of earlier requests arrive here, before the counting handler is in place, and so stay
    // out of the count.
    XSync(dpy_, False);
    XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) { return ++errors, 0; });
    // Columns 5 to 7 are asked of a pixmap whose last column is 6.
    EXPECT_TRUE(toolkit::readPixelValues(dpy_, p, 5, 0, 3, 1).empty()) << "past the right edge";
    EXPECT_TRUE(toolkit::readPixelValues(dpy_, p + 1000, 0, 0, 1, 1).empty()) << "no drawable";
    // The handler stays until the server has answered everything; the count must then be exactly
    // one error for each of the two bad reads.
    XSync(dpy_, False);
    XSetErrorHandler(old);
    EXPECT_EQ(errors, 2);
    XFreeGC(dpy_, gc);
    XFreePixmap(dpy_, p);
}

// More distinct pixels than one QueryColors request takes, out of order and repeated: each
// comes back as its own colour, in the order asked. On the test server's TrueColor visual a
// pixel's colour is its own bits.
TEST_F(Toolkit, ColoursThroughAColormapKeepTheirOrderAcrossBatches) {
    Visual* v = DefaultVisual(dpy_, DefaultScreen(dpy_));
    ASSERT_EQ(v->c_class, TrueColor);
    ASSERT_EQ(v->red_mask, 0xFF0000u);
    std::vector<unsigned long> pixels;
    // The multiplier is odd, so the low 24 bits differ for every k below 2^24: 40000 distinct
    // values in scattered order.
    for (unsigned long k = 0; k < 40000; ++k)
        pixels.push_back((k * 2654435761u) & 0xFFFFFF);
    pixels.insert(pixels.end(), pixels.begin(), pixels.begin() + 100);
    std::vector<std::uint32_t> colours =
        toolkit::colorsThrough(dpy_, DefaultColormap(dpy_, DefaultScreen(dpy_)), pixels);
    ASSERT_EQ(colours.size(), pixels.size());
    // Mismatches are added up, so a failure reports one number instead of thousands of lines.
    int wrong = 0;
    for (std::size_t n = 0; n < pixels.size(); ++n)
        wrong += colours[n] != pixels[n];
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(toolkit::colorsThrough(dpy_, DefaultColormap(dpy_, 0), {}).empty());
}

TEST_F(Toolkit, AWindowIsFoundByItsProcessAtTheTopAndInsideFrames) {
    const long kPid = 424242; // no process of this server's clients
    Atom pidAtom = XInternAtom(dpy_, "_NET_WM_PID", False);
    // A pid of 0 leaves the property off. Xlib takes format 32 data as an array of long, so the
    // address of a long is right even where long has 64 bits. The windows are never mapped, so the
    // lookup must not depend on that.
    auto makeWindow = [&](Window parent, long pid) {
        Window w = XCreateSimpleWindow(dpy_, parent, 0, 0, 10, 10, 0, 0, 0);
        if (pid)
            XChangeProperty(dpy_, w, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&pid), 1);
        return w;
    };
    Window plain = makeWindow(root(), 0);
    Window top = makeWindow(root(), kPid);
    EXPECT_EQ(toolkit::windowPid(dpy_, top), kPid);
    EXPECT_EQ(toolkit::windowPid(dpy_, plain), 0);
    EXPECT_EQ(toolkit::findWindowOfProcess(dpy_, kPid), top);
    EXPECT_EQ(toolkit::findWindowOfProcess(dpy_, kPid + 1), 0u);
    // windowPid gives 0 for a window without the property, so a bare comparison would match
    // `plain` here.
    EXPECT_EQ(toolkit::findWindowOfProcess(dpy_, 0), 0u) << "windows without the property";

    // Under a reparenting window manager: a frame, and a frame inside a frame.
    XDestroyWindow(dpy_, top);
    // With `top` destroyed, the only window carrying kPid is `client`, two levels below `frame`,
    // so a search of the root's children alone would miss it.
    Window frame = makeWindow(root(), 0);
    Window inner = makeWindow(frame, 0);
    Window client = makeWindow(inner, kPid);
    EXPECT_EQ(toolkit::findWindowOfProcess(dpy_, kPid), client);
    // Destroying the frame takes `inner` and `client` with it.
    XDestroyWindow(dpy_, frame);
    XDestroyWindow(dpy_, plain);
}

// Both clocks are read before the sleep and again after it, so the differences cover at least the
// whole 50 ms. No upper bound is set on the sleep, since a busy machine may wake late; the last
// check allows 50 ms between the first two readings.
TEST(ToolkitClock, SleepTakesAtLeastItsTimeOnTheClock) {
    std::int64_t ns = toolkit::monotonicNs();
    double s = toolkit::monotonicSeconds();
    toolkit::sleepSeconds(0.05);
    EXPECT_GE(toolkit::monotonicNs() - ns, 50'000'000);
    EXPECT_GE(toolkit::monotonicSeconds() - s, 0.05);
    EXPECT_NEAR(double(ns) / 1e9, s, 0.05) << "the two readings are of one clock";
}

} // namespace
