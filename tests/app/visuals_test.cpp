// SPDX-License-Identifier: MIT
// The program on every class of visual a server can offer as its default, each on a private
// server of its own without a window manager: the panel, the motor and the texts in their
// colours as the screen shows them (the root read through the colormap installed on it, as a
// screenshot reads it; a colormapped or low-depth visual may show the nearest colour it has).
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "app_fixture.h"
#include "xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using app::Program;

struct Visual {
    const char* screen; // Xvfb's WIDTHxHEIGHTxDEPTH
    const char* cls;    // Xvfb's -cc: 0 StaticGray, 1 GrayScale, 2 StaticColor, 3 PseudoColor,
                        // 4 TrueColor, 5 DirectColor
    int tolerance;      // per channel (the gray level for the gray classes)
    bool gray;
};

int channel(unsigned long rgb, int shift) {
    return int((rgb >> shift) & 0xFF);
}
int grayOf(unsigned long rgb) {
    return (channel(rgb, 16) * 30 + channel(rgb, 8) * 59 + channel(rgb, 0) * 11) / 100;
}

// The colour shown is the one wanted, or near enough for the visual.
bool shows(const Visual& v, unsigned long actual, unsigned long wanted) {
    if (v.gray)
        return std::abs(grayOf(actual) - grayOf(wanted)) <= v.tolerance;
    for (int shift : {16, 8, 0})
        if (std::abs(channel(actual, shift) - channel(wanted, shift)) > v.tolerance)
            return false;
    return true;
}

std::string hex(unsigned long rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06lX", rgb);
    return text;
}

// The colours the screen shows over a rectangle of `w`, as 0xRRGGBB row by row: the root's
// pixels there through the colormap installed on the screen, whatever colormap `w` names.
std::vector<unsigned long> screenColors(Display* dpy, Window w, int x, int y, int width,
                                        int height) {
    std::vector<unsigned long> out;
    Window root = DefaultRootWindow(dpy), child;
    int rx = 0, ry = 0;
    if (!XTranslateCoordinates(dpy, w, root, x, y, &rx, &ry, &child))
        return out;
    int count = 0;
    Colormap* installed = XListInstalledColormaps(dpy, root, &count);
    Colormap cmap = installed && count > 0 ? installed[0] : DefaultColormap(dpy, 0);
    if (installed)
        XFree(installed);
    return testsupport::colorsThrough(dpy, root, cmap, rx, ry, width, height);
}

unsigned long screenColor(Display* dpy, Window w, int x, int y) {
    std::vector<unsigned long> one = screenColors(dpy, w, x, y, 1, 1);
    return one.empty() ? ~0UL : one[0];
}

// Text in a control, told from nothing and from filled boxes: how many of its pixels are dark,
// and how many of those lie inside a dark area (all four neighbours dark), which thin glyph
// strokes hardly have and a box drawn where the glyphs should be has almost only.
struct Ink {
    int dark = 0, inside = 0;
};
Ink inkOf(Display* dpy, Window w) {
    XWindowAttributes wa;
    XGetWindowAttributes(dpy, w, &wa);
    std::vector<unsigned long> colors = screenColors(dpy, w, 0, 0, wa.width, wa.height);
    Ink ink;
    if (colors.empty())
        return ink;
    auto dark = [&](int px, int py) {
        return px >= 0 && py >= 0 && px < wa.width && py < wa.height &&
               grayOf(colors[std::size_t(py * wa.width + px)]) < 96;
    };
    for (int py = 0; py < wa.height; ++py)
        for (int px = 0; px < wa.width; ++px)
            if (dark(px, py)) {
                ++ink.dark;
                ink.inside +=
                    dark(px - 1, py) && dark(px + 1, py) && dark(px, py - 1) && dark(px, py + 1);
            }
    return ink;
}

TEST(Visuals, EveryClassAndDepthShowsThePanelTheMotorAndText) {
    const Visual kVisuals[] = {
        {"1024x768x24", "5", 0, false}, {"1024x768x16", "5", 8, false},
        {"1024x768x8", "3", 0, false},  {"1024x768x8", "2", 64, false},
        {"1024x768x8", "1", 8, true},   {"1024x768x8", "0", 24, true},
        {"1024x768x30", "4", 0, false}, {"1024x768x16", "4", 8, false},
        {"1024x768x15", "4", 8, false}, {"1024x768x8", "4", 64, false},
    };
    for (const Visual& v : kVisuals) {
        SCOPED_TRACE(std::string(v.screen) + " -cc " + v.cls);
        testsupport::Xvfb server(v.screen, {"-cc", v.cls});
        ASSERT_FALSE(server.display().empty()) << server.error();
        Program program(server.display());
        ASSERT_TRUE(program.start()) << program.process().errorOutput();
        ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 5));
        testsupport::XClient& x = program.x();
        Window main = program.mainWindow(), picture = program.control(app::PICTURE);
        XWindowAttributes ma, pa;
        ASSERT_TRUE(XGetWindowAttributes(x.display(), main, &ma));
        ASSERT_TRUE(XGetWindowAttributes(x.display(), picture, &pa));

        unsigned long face = screenColor(x.display(), main, 3, ma.height / 2);
        EXPECT_TRUE(shows(v, face, 0xC0C0C0)) << "panel " << hex(face);
        unsigned long fins =
            screenColor(x.display(), picture, pa.width * 37 / 100, pa.height * 31 / 100);
        EXPECT_TRUE(shows(v, fins, 0xC00040)) << "fins " << hex(fins);
        // A readout (dark on white), a label and a button (dark on the panel's colour): glyphs,
        // not nothing and not filled boxes.
        const int kFastestLabel = 1;
        for (int c : {int(app::CURRENT), kFastestLabel, int(app::ABOUT)}) {
            Ink ink = inkOf(x.display(), x.children(main).at(std::size_t(c)));
            EXPECT_GT(ink.dark, 20) << "no text in control " << c;
            EXPECT_LT(ink.inside * 4, ink.dark) << "text drawn as boxes in control " << c << ": "
                                                << ink.inside << " of " << ink.dark;
        }
        x.requestClose(main);
        EXPECT_EQ(program.process().wait(5), 0);
        EXPECT_EQ(program.process().errorOutput(), "");
    }
}

} // namespace
