// SPDX-License-Identifier: MIT
// What the program looks like, read from screenshots at 96 and at 192 dpi (Xft.dpi on the
// server's resource database): the panel's raised edge, the picture's well and the one-ring
// wells around the readouts; the About box's icon, whole and at its own size; the focus
// rectangle of a push button around its label.
#include "app_fixture.h"
#include "icon_image.h"
#include "resources.h"
#include "xpixels.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

constexpr unsigned long kWhite = 0xFFFFFF, kShadow = 0x808080, kFace = 0xC0C0C0;
constexpr int kDpis[] = {96, 192};

// Xft.dpi for the programs started from now on; 96 removes the setting.
void setServerDpi(int dpi) {
    Display* dpy = XOpenDisplay(testsupport::displayName().c_str());
    ASSERT_NE(dpy, nullptr);
    Window root = DefaultRootWindow(dpy);
    if (dpi == 96) {
        XDeleteProperty(dpy, root, XA_RESOURCE_MANAGER);
    } else {
        std::string db = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
        XChangeProperty(dpy, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(db.data()), int(db.size()));
    }
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

class Look : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { setServerDpi(GetParam()); }
    void TearDown() override { setServerDpi(96); }
    int scale() const { return GetParam() / 96; }
};

// A window's pixels as 0xRRGGBB, read in one request.
struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned long> pixels;
    Shot(Display* dpy, Window w) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, w, &a))
            return;
        pixels = toolkit::readPixelValues(dpy, w, 0, 0, a.width, a.height);
        if (pixels.empty())
            return;
        width = a.width;
        height = a.height;
        for (unsigned long& p : pixels)
            p &= 0xFFFFFF;
    }
    unsigned long at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? pixels[std::size_t(y * width + x)]
                                                           : ~0ul;
    }
};

// Where a control's client area lies in its parent's client area.
XRectangle clientOf(Display* dpy, Window control) {
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    XGetGeometry(dpy, control, &root, &x, &y, &w, &h, &border, &depth);
    return XRectangle{short(x + int(border)), short(y + int(border)), (unsigned short)w,
                      (unsigned short)h};
}

// The wells lie on the client edges of the picture and the readouts, the raised edge on the
// panel's own; every band is c pixels thick, c growing with the resolution.
TEST_P(Look, RaisedPanelWithTheWellsOfThePictureAndTheReadouts) {
    const int c = scale();
    app::Program program;
    ASSERT_TRUE(program.start()) << program.process().errorOutput();
    ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 2));
    Display* dpy = program.x().display();
    Shot shot(dpy, program.mainWindow());
    ASSERT_GT(shot.width, 0);
    for (int i = 0; i < 2 * c; ++i) { // two rings: light top and left, shadow bottom and right
        EXPECT_EQ(shot.at(i, shot.height / 2), kWhite) << i;
        EXPECT_EQ(shot.at(shot.width / 2, i), kWhite) << i;
        EXPECT_EQ(shot.at(shot.width - 1 - i, shot.height / 2), kShadow) << i;
        EXPECT_EQ(shot.at(shot.width / 2, shot.height - 1 - i), kShadow) << i;
    }
    struct Well {
        app::Control control;
        int rings;
    };
    for (Well well : {Well{app::PICTURE, 2}, Well{app::FASTEST, 1}, Well{app::AVERAGE, 1},
                      Well{app::CURRENT, 1}}) {
        SCOPED_TRACE(well.control);
        XRectangle r = clientOf(dpy, program.control(well.control));
        int w = well.rings * c, midX = r.x + r.width / 2, midY = r.y + r.height / 2;
        for (int i = 0; i < w; ++i) { // sunken: shadow above and left, white below and right
            EXPECT_EQ(shot.at(r.x - 1 - i, midY), kShadow) << "left band, " << i;
            EXPECT_EQ(shot.at(midX, r.y - 1 - i), kShadow) << "top band, " << i;
            EXPECT_EQ(shot.at(r.x + r.width + i, midY), kWhite) << "right band, " << i;
            EXPECT_EQ(shot.at(midX, r.y + r.height + i), kWhite) << "bottom band, " << i;
        }
        EXPECT_EQ(shot.at(r.x - w, r.y - w), kShadow) << "top-left corner";
        EXPECT_EQ(shot.at(r.x + r.width + w - 1, r.y - w), kShadow) << "top-right corner";
        EXPECT_EQ(shot.at(r.x - w, r.y + r.height + w - 1), kShadow) << "bottom-left corner";
        EXPECT_EQ(shot.at(r.x + r.width + w - 1, r.y + r.height + w - 1), kWhite)
            << "bottom-right corner";
        EXPECT_EQ(shot.at(r.x - w - 1, midY), kFace) << "the panel beside the well";
    }
    program.x().requestClose(program.mainWindow());
    EXPECT_EQ(program.process().wait(10), 0);
}

// The icon's own pixels, each a square of k x k at k times 96 dpi.
TEST_P(Look, AboutIconIsWholeAtItsOwnSize) {
    const int k = scale();
    const RESOURCE* image = nullptr;
    for (int i = 0; i < g_nResources; ++i)
        if (g_Resources[i].type == RT_ICON)
            image = &g_Resources[i];
    ASSERT_NE(image, nullptr);
    std::optional<IconPixels> icon =
        DecodeIconImage(static_cast<const BYTE*>(image->data), image->size);
    ASSERT_TRUE(icon.has_value());

    app::Program program;
    ASSERT_TRUE(program.start()) << program.process().errorOutput();
    program.x().key(XK_a, {XK_Alt_L});
    ASSERT_TRUE(program.waitForAbout(true));
    app::sleepSeconds(0.2); // painted
    Display* dpy = program.x().display();
    std::vector<Window> controls = program.x().children(program.aboutBox());
    ASSERT_EQ(controls.size(), 8u);
    Shot shot(dpy, controls[0]);
    ASSERT_EQ(shot.width, icon->width * k);
    ASSERT_EQ(shot.height, icon->height * k);
    int wrong = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const BYTE* p = &icon->rgba[std::size_t(((y / k) * icon->width + x / k) * 4)];
            unsigned long want = (unsigned long)(p[0]) << 16 | p[1] << 8 | p[2];
            wrong += shot.at(x, y) != want;
        }
    EXPECT_EQ(wrong, 0) << "pixels of the icon not as in the image";
    XRectangle r = clientOf(dpy, controls[0]);
    Shot box(dpy, program.aboutBox());
    EXPECT_EQ(box.at(r.x + r.width, r.y + r.height / 2), kFace) << "right of the icon";
    program.x().key(XK_Return);
    ASSERT_TRUE(program.waitForAbout(false));
    program.x().requestClose(program.mainWindow());
    EXPECT_EQ(program.process().wait(10), 0);
}

// The dotted rectangle of the focused "&About..." button encloses every pixel of its label and
// fits it closely.
TEST_P(Look, FocusRectangleLiesAroundTheLabel) {
    const int k = scale();
    app::Program program;
    ASSERT_TRUE(program.start()) << program.process().errorOutput();
    ASSERT_TRUE(program.revolutionsAfter(program.revolutions(), 2));
    Shot shot(program.x().display(), program.control(app::ABOUT));
    ASSERT_GT(shot.width, 0);
    auto dark = [&shot](int x, int y) { return shot.at(x, y) < 0x404040; };
    // Inside the button's black frame (two pixels with the focus): the rectangle's rows and
    // columns are those whose dark pixels stand alone, every other pixel (but where a side
    // meets a corner).
    auto dotted = [&](int x0, int y0, int dx, int dy, int n) {
        int alone = 0, any = 0;
        for (int i = 0; i < n; ++i) {
            int x = x0 + i * dx, y = y0 + i * dy;
            if (!dark(x, y))
                continue;
            ++any;
            alone += !dark(x - dx, y - dy) && !dark(x + dx, y + dy);
        }
        return alone >= 6 && alone >= any - 2;
    };
    const int m = 3;
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (int y = m; y < shot.height - m; ++y)
        if (dotted(m, y, 1, 0, shot.width - 2 * m)) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    for (int x = m; x < shot.width - m; ++x)
        if (dotted(x, m, 0, 1, shot.height - 2 * m)) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    ASSERT_LT(top, bottom) << "no focus rectangle";
    ASSERT_LT(left, right) << "no focus rectangle";
    int inkLeft = INT_MAX, inkRight = -1, inkTop = INT_MAX, inkBottom = -1, outside = 0;
    for (int y = m; y < shot.height - m; ++y)
        for (int x = m; x < shot.width - m; ++x) {
            bool onRect = ((y == top || y == bottom) && x >= left && x <= right) ||
                          ((x == left || x == right) && y >= top && y <= bottom);
            if (!dark(x, y) || onRect)
                continue;
            outside += x <= left || x >= right || y <= top || y >= bottom;
            inkLeft = std::min(inkLeft, x);
            inkRight = std::max(inkRight, x);
            inkTop = std::min(inkTop, y);
            inkBottom = std::max(inkBottom, y);
        }
    EXPECT_EQ(outside, 0) << "label pixels outside the rectangle " << left << "," << top << " - "
                          << right << "," << bottom;
    EXPECT_LE(inkLeft - left, 4 * k) << "left margin";
    EXPECT_LE(right - inkRight, 4 * k) << "right margin";
    EXPECT_LE(bottom - inkBottom, 6 * k) << "bottom margin";
    EXPECT_LE(inkTop - top, 8 * k) << "top margin";
    program.x().requestClose(program.mainWindow());
    EXPECT_EQ(program.process().wait(10), 0);
}

INSTANTIATE_TEST_SUITE_P(AtTwoResolutions, Look, ::testing::ValuesIn(kDpis),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return std::to_string(p.param) + "dpi";
                         });

} // namespace
