// SPDX-License-Identifier: MIT
// The primitives against the server's pixels: inside-frame rectangles exact to the pixel,
// FillRect, lines without their end point and 2-pixel lines, ellipses inside their box, pie
// wedges, BitBlt to a bitmap and to a window, and coordinates at and beyond the 16-bit limits.
#include <gtest/gtest.h>

#include "gdi_canvas.h"

#include <array>
#include <climits>
#include <cmath>
#include <optional>

using testgdi::Canvas;
using testgdi::xErrorsDuring;

namespace {

// The colours must differ so that each pixel tells who painted it. ClipRectLimitsAWindowContext
// also compares an untouched window, whose background pixel is 0, with kBack, so kBack has to stay
// the colour that pixel 0 reads back as.
constexpr COLORREF kBack = RGB(0, 0, 0);
constexpr COLORREF kPen = RGB(255, 0, 0);
constexpr COLORREF kBrush = RGB(0, 255, 0);
const std::vector<std::pair<COLORREF, char>> kLegend = {{kBack, '.'}, {kPen, 'P'}, {kBrush, 'b'}};

// A canvas with a brush and a pen of the test colours selected, restored at the end.
struct Tools {
    // SelectObject returns what the context held before, and those two handles are kept for the
    // destructor. The struct holds only a reference to the canvas, so declare it after the Canvas:
    // locals are destroyed in reverse order, and the context is then still alive when the old
    // objects go back.
    Tools(Canvas& c, int penStyle, int penWidth, COLORREF pen = kPen, COLORREF brush = kBrush)
        : canvas(c), brush_(CreateSolidBrush(brush)), pen_(CreatePen(penStyle, penWidth, pen)) {
        oldBrush = SelectObject(c.dc(), brush_);
        oldPen = SelectObject(c.dc(), pen_);
    }
    // The old objects go back first, so the context no longer holds the brush and pen when they
    // are deleted. This also works when a test has selected something else meanwhile, because the
    // handles restored are those saved at construction.
    ~Tools() {
        SelectObject(canvas.dc(), oldBrush);
        SelectObject(canvas.dc(), oldPen);
        DeleteObject(brush_);
        DeleteObject(pen_);
    }
    Canvas& canvas;
    HBRUSH brush_;
    HPEN pen_;
    HGDIOBJ oldBrush, oldPen;
};

// Right and bottom are exclusive throughout. With pen 1 and box 2,3,10,9 the outline is columns 2
// and 9 and rows 3 and 8, and the brush fills columns 3 to 8 of rows 4 to 7. The other boxes cover
// the limits: 4,4,7,6 with pen 2 is so small that the pen takes all of it, 5,5,6,6 is a single
// pixel, and 0,0,12,10 is the whole canvas.
TEST(GdiFigures, InsideFrameRectanglesAreExactToThePixel) {
    struct Case {
        int width;
        int l, t, r, b;
    } cases[] = {
        {1, 2, 3, 10, 9}, {2, 1, 1, 9, 8}, {2, 4, 4, 7, 6}, {1, 5, 5, 6, 6}, {2, 0, 0, 12, 10}};
    for (const auto& c : cases) {
        Canvas canvas(12, 10, kBack);
        {
            Tools tools(canvas, PS_INSIDEFRAME, c.width);
            Rectangle(canvas.dc(), c.l, c.t, c.r, c.b);
        }
        auto px = canvas.read();
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                bool in = x >= c.l && x < c.r && y >= c.t && y < c.b;
                // This is only meaningful together with `in`, which is tested first below: a pixel
                // left of the box also satisfies x < c.l + c.width.
                bool edge = x < c.l + c.width || x >= c.r - c.width || y < c.t + c.width ||
                            y >= c.b - c.width;
                COLORREF want = !in ? kBack : edge ? kPen : kBrush;
                ASSERT_EQ(px[size_t(y * 12 + x)], want)
                    << "pen " << c.width << " box " << c.l << "," << c.t << "," << c.r << "," << c.b
                    << " at " << x << "," << y << "\n"
                    << canvas.picture(kLegend);
            }
    }
}

TEST(GdiFigures, NullPenHollowBrushAndFillRectKeepToTheBox) {
    Canvas canvas(10, 8, kBack);
    // Checks the whole canvas against one box, then clears it so that the next figure starts from
    // the background. With w = 0 no pixel inside the box counts as edge, so a plain fill passes
    // hollow = false and w = 0; with hollow = true only a border w pixels wide may carry the
    // colour and the middle must still be background.
    auto expectBox = [&](int l, int t, int r, int b, COLORREF inside, bool hollow, int w) {
        auto px = canvas.read();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
                bool in = x >= l && x < r && y >= t && y < b;
                bool edge = x < l + w || x >= r - w || y < t + w || y >= b - w;
                COLORREF want = in && (!hollow || edge) ? inside : kBack;
                ASSERT_EQ(px[size_t(y * 10 + x)], want) << x << "," << y << "\n"
                                                        << canvas.picture(kLegend);
            }
        canvas.clear(kBack);
    };
    {
        // Without a pen the brush has to reach the box's own border: columns 1 to 6 and rows 2 to
        // 5 all take the brush colour, with no strip left where an outline would have been.
        Tools t(canvas, PS_NULL, 1);
        Rectangle(canvas.dc(), 1, 2, 7, 6);
        expectBox(1, 2, 7, 6, kBrush, false, 0);
    }
    {
        Tools t(canvas, PS_INSIDEFRAME, 2);
        // Takes the place of the brush that Tools selected; the destructor of Tools still puts
        // back the one from before both.
        SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
        Rectangle(canvas.dc(), 1, 1, 9, 7);
        expectBox(1, 1, 9, 7, kPen, true, 2);
    }
    HBRUSH b = CreateSolidBrush(kBrush);
    RECT r{3, 1, 8, 5};
    FillRect(canvas.dc(), &r, b);
    expectBox(3, 1, 8, 5, kBrush, false, 0);
    DeleteObject(b);
}

TEST(GdiFigures, ManyColoursInOneContextEachLandRight) {
    // More colours than the context keeps GCs for, twice over, in an order that makes the
    // context recolour its least recently used GCs.
    Canvas canvas(20, 2, kBack);
    HBRUSH brushes[20];
    for (int i = 0; i < 20; ++i)
        brushes[i] = CreateSolidBrush(RGB(10 * i, 255 - 10 * i, 3 * i));
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 20; ++i) {
            // The first round runs left to right and the second right to left. As 7 and 20 share
            // no factor, k * 7 % 20 visits each brush once per round: k = 0, 1, 2, 3 gives brushes
            // 0, 7, 14, 1. The second round starts with the brushes used last and works back to
            // those used longest ago.
            int k = round ? 19 - i : i;
            RECT r{std::int16_t(k), std::int16_t(round), std::int16_t(k + 1),
                   std::int16_t(round + 1)};
            FillRect(canvas.dc(), &r, brushes[(k * 7) % 20]);
        }
    auto px = canvas.read();
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 20; ++k) {
            // The same mapping as in the drawing loop, so that column k is compared with the brush
            // that painted it; the two expressions must change together.
            int i = (k * 7) % 20;
            EXPECT_EQ(px[size_t(round * 20 + k)], RGB(10 * i, 255 - 10 * i, 3 * i)) << k;
        }
    for (HBRUSH b : brushes)
        DeleteObject(b);
}

TEST(GdiFigures, EmptyAndInvertedBoxesDrawNothing) {
    Canvas canvas(8, 8, kBack);
    Tools tools(canvas, PS_INSIDEFRAME, 2);
    HBRUSH b = CreateSolidBrush(kBrush);
    // In order: no width, no height, inverted in x, inverted in y, inverted in both. An inverted
    // box is not swapped into a proper one; it counts as empty.
    const int boxes[][4] = {{2, 2, 2, 6}, {2, 2, 6, 2}, {6, 2, 2, 6}, {2, 6, 6, 2}, {7, 7, 1, 1}};
    for (const auto& box : boxes) {
        // An empty box is still a success for Rectangle, which returns true although it paints
        // nothing.
        EXPECT_TRUE(Rectangle(canvas.dc(), box[0], box[1], box[2], box[3]));
        Ellipse(canvas.dc(), box[0], box[1], box[2], box[3]);
        Pie(canvas.dc(), box[0], box[1], box[2], box[3], 0, 0, 8, 8);
        RECT r{std::int16_t(box[0]), std::int16_t(box[1]), std::int16_t(box[2]),
               std::int16_t(box[3])};
        FillRect(canvas.dc(), &r, b);
    }
    for (COLORREF px : canvas.read())
        ASSERT_EQ(px, kBack) << canvas.picture(kLegend);
    DeleteObject(b);
}

// Pixels not listed in `painted` must stay background, so a line that is too long or too thick
// fails as well. The second pixel of a width 2 line lies below a horizontal line and to the right
// of a vertical one: from 2,3 to 5,3 it paints rows 3 and 4, and from 6,1 to 6,4 it paints columns
// 6 and 7.
TEST(GdiFigures, LinesLeaveOutTheirEndPointAndWidthTwoIsTwoPixels) {
    struct Case {
        int width, x1, y1, x2, y2;
        std::vector<std::pair<int, int>> painted; // every pixel the line paints
    } cases[] = {
        {1, 2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
        {1, 4, 6, 4, 2, {{4, 6}, {4, 5}, {4, 4}, {4, 3}}},
        {1, 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
        {2, 2, 3, 5, 3, {{2, 3}, {3, 3}, {4, 3}, {2, 4}, {3, 4}, {4, 4}}},
        {2, 6, 1, 6, 4, {{6, 1}, {6, 2}, {6, 3}, {7, 1}, {7, 2}, {7, 3}}},
        {2, 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {2, 3}, {3, 4}}}, // a tie: rows
        {1, 3, 3, 3, 3, {}}, // from a point to itself: nothing
    };
    for (const auto& c : cases) {
        Canvas canvas(10, 8, kBack);
        Tools tools(canvas, PS_INSIDEFRAME, c.width);
        MoveTo(canvas.dc(), c.x1, c.y1);
        LineTo(canvas.dc(), c.x2, c.y2);
        // The current position moved to the end point.
        EXPECT_EQ(MoveTo(canvas.dc(), 0, 0), DWORD(MAKELONG(WORD(c.x2), WORD(c.y2))));
        auto px = canvas.read();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x) {
                bool want = false;
                for (auto [px_, py_] : c.painted)
                    want |= px_ == x && py_ == y;
                ASSERT_EQ(px[size_t(y * 10 + x)], want ? kPen : kBack)
                    << "width " << c.width << " line " << c.x1 << "," << c.y1 << " -> " << c.x2
                    << "," << c.y2 << " at " << x << "," << y << "\n"
                    << canvas.picture(kLegend);
            }
    }
}

TEST(GdiFigures, EllipseFillsItsBoxWithTheOutlineInside) {
    const int l = 3, t = 2, r = 28, b = 19; // 25 x 17
    Canvas canvas(32, 22, kBack);
    Tools tools(canvas, PS_INSIDEFRAME, 2);
    Ellipse(canvas.dc(), l, t, r, b);
    auto px = canvas.read();
    auto at = [&](int x, int y) { return px[size_t(y * 32 + x)]; };
    int inside = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 32; ++x) {
            bool inBox = x >= l && x < r && y >= t && y < b;
            if (!inBox) {
                ASSERT_EQ(at(x, y), kBack) << x << "," << y << "\n" << canvas.picture(kLegend);
            }
            // Pen and brush pixels both count, for the comparison with the area at the end.
            inside += at(x, y) != kBack;
        }
    EXPECT_EQ(at(l, t), kBack); // the box's corners lie outside the ellipse
    EXPECT_EQ(at(r - 1, b - 1), kBack);
    // From each side of the box inwards, across the middle: the first painted pixel lies on the
    // box's edge or the next one in (X centres pixels on the integer grid), then 2 pen pixels,
    // then the brush.
    const int my = (t + b) / 2, mx = (l + r) / 2;
    // Each walk starts on the box's border and steps inwards. For this box the starts are 3,10 and
    // 27,10 on the sides, and 15,2 and 15,18 at the top and bottom.
    struct Walk {
        int x, y, dx, dy;
    } walks[] = {{l, my, 1, 0}, {r - 1, my, -1, 0}, {mx, t, 0, 1}, {mx, b - 1, 0, -1}};
    for (auto w : walks) {
        int x = w.x, y = w.y;
        // At most one background pixel is tolerated before the outline; if the next one is
        // background too, the pen check below fails.
        if (at(x, y) == kBack)
            x += w.dx, y += w.dy;
        EXPECT_EQ(at(x, y), kPen) << w.x << "," << w.y << "\n" << canvas.picture(kLegend);
        EXPECT_EQ(at(x + w.dx, y + w.dy), kPen) << w.x << "," << w.y;
        EXPECT_EQ(at(x + 2 * w.dx, y + 2 * w.dy), kBrush) << w.x << "," << w.y;
    }
    EXPECT_EQ(at(mx, my), kBrush);
    // About pi/4 of the box.
    const double area = 3.14159265 / 4 * (r - l) * (b - t);
    // For 25 x 17 the area is about 334 pixels, so the count may be off by about 27. That allows
    // for rounding along the curve but not for an ellipse that is noticeably too small or too
    // full.
    EXPECT_NEAR(inside, area, area * 0.08);
}

// Which side of the wedge a direction lies on, sampled 11 pixels from the centre.
TEST(GdiFigures, PieWedgesRunCounterclockwiseFromStartToEnd) {
    // The four coordinates are two points whose directions from the centre bound the wedge; their
    // distance does not matter. For -35,-71 the offset from 15.5,15.5 is -50.5,-86.5, up and to
    // the left, which is about 120 degrees. `to` is written larger than `from`, beyond 360 where
    // the wedge crosses 3 o'clock, so that to - from is the sweep.
    struct Case {
        const char* what;
        int xs, ys, xe, ye;
        double from, to; // screen degrees, counterclockwise from 3 o'clock
    } cases[] = {
        {"upper right quarter", 40, 15, 15, -10, 0, 90},
        {"all but the upper right", 15, -10, 40, 15, 90, 360},
        {"across the 0-degree ray", 30, 30, 30, 0, 315, 405},
        {"radials at negative coordinates", 15, -100, -100, 15, 90, 180},
        {"the same radials the other way", -100, 15, 15, -100, 180, 450},
        {"far points, lower half", -32768, 15, 32767, 15, 180, 360},
        {"start equals end: whole ellipse", -5, 15, -5, 15, 0, 360},
        {"120-degree web, far radials", -35, -71, 66, 102, 120, 300},
    };
    for (const auto& c : cases) {
        Canvas canvas(31, 31, kBack);
        // Pen and brush share one colour, so a sample that falls on an outline still reads as part
        // of the wedge.
        Tools tools(canvas, PS_INSIDEFRAME, 1, kBrush, kBrush);
        Pie(canvas.dc(), 0, 0, 31, 31, c.xs, c.ys, c.xe, c.ye); // centre (15.5, 15.5)
        auto px = canvas.read();
        for (int deg = 0; deg < 360; deg += 5) {
            double a = deg, from = c.from, to = c.to;
            // Directions within 8 degrees of a radial are left to the rasterizer.
            auto near = [](double x, double y) {
                // The distance is taken around the circle: 355 and 0 differ by 355, which becomes
                // 5 and counts as near. It also makes 405 the same direction as 45.
                double d = std::fmod(std::fabs(x - y), 360.0);
                return std::min(d, 360 - d) < 8;
            };
            // A full sweep has no radials to keep away from, so there all 72 directions are
            // checked.
            if (c.to - c.from < 360 && (near(a, from) || near(a, to)))
                continue;
            // The angle is measured from the wedge's start, and the 720 keeps the argument of fmod
            // positive. For the wedge 315 to 405, direction 30 gives 435, then 75, which is below
            // the sweep of 90 and so inside; direction 300 gives 345 and is outside.
            double rel = std::fmod(a - from + 720, 360.0);
            bool want = c.to - c.from >= 360 || rel < to - from;
            double rad = a * 3.14159265358979 / 180;
            // Screen y grows downwards, hence the minus sign for y below. Direction 90 samples
            // pixel 15,4, above the centre. A radius of 11 stays well within the ellipse's 15.5,
            // so a background pixel there means that the wedge left it out.
            int x = int(std::floor(15.5 + 11 * std::cos(rad)));
            int y = int(std::floor(15.5 - 11 * std::sin(rad)));
            ASSERT_EQ(px[size_t(y * 31 + x)], want ? kBrush : kBack)
                << c.what << ", direction " << deg << "\n"
                << canvas.picture(kLegend);
        }
    }
}

TEST(GdiFigures, PieWithAnotherPenOutlinesItsArcInside) {
    Canvas canvas(31, 31, kBack);
    Tools tools(canvas, PS_INSIDEFRAME, 2);
    // Counterclockwise from 3 o'clock to 6 o'clock: the three quarters through 12 and 9.
    Pie(canvas.dc(), 0, 0, 31, 31, 31, 15, 15, 31);
    auto px = canvas.read();
    auto at = [&](int x, int y) { return px[size_t(y * 31 + x)]; };
    // Down from the top and right from the left edge: 2 pen pixels, then the brush.
    for (auto [x, y, dx, dy] : {std::array{15, 0, 0, 1}, std::array{0, 15, 1, 0}}) {
        // As with the ellipse, the outline may begin one pixel in from the box's border.
        if (at(x, y) == kBack)
            x += dx, y += dy;
        EXPECT_EQ(at(x, y), kPen) << canvas.picture(kLegend);
        EXPECT_EQ(at(x + dx, y + dy), kPen);
        EXPECT_EQ(at(x + 2 * dx, y + 2 * dy), kBrush);
    }
    // This pixel is about 12.7 from the centre, inside the full ellipse of radius 15.5, so it is
    // background only because the wedge excludes it.
    EXPECT_EQ(at(24, 24), kBack); // the lower right quarter is left out
}

// A mapped window of its own for a test, without a window manager in between.
struct TestWindow {
    TestWindow(int width, int height) {
        XSetWindowAttributes attrs{};
        // With this set the server maps the window directly, without redirecting the request to a
        // window manager that could move, resize or delay it.
        attrs.override_redirect = True;
        attrs.background_pixel = 0;
        window = XCreateWindow(x11::display(), x11::rootWindow(), 10, 10, unsigned(width),
                               unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWBackPixel, &attrs);
        XMapWindow(x11::display(), window);
        // XMapWindow only queues a request. Waiting for the server here means that the window is
        // mapped before a test draws on it or reads it back.
        XSync(x11::display(), False);
    }
    ~TestWindow() { XDestroyWindow(x11::display(), window); }
    Window window;
};

TEST(GdiFigures, BitBltCopiesExactlyToABitmapAndToAWindow) {
    Canvas src(20, 16, kBack);
    for (int i = 0; i < 6; ++i) { // a pattern no shifted copy matches
        HBRUSH b = CreateSolidBrush(RGB(40 * i, 255 - 30 * i, 7 * i));
        RECT r{std::int16_t(i * 3), std::int16_t(i * 2), std::int16_t(i * 3 + 5),
               std::int16_t(16 - i)};
        FillRect(src.dc(), &r, b);
        DeleteObject(b);
    }
    auto from = src.read();
    // This colour occurs neither in the source's pattern nor in its background, so both a pixel
    // that was not copied and one copied outside the rectangle show up.
    const COLORREF kFill = RGB(1, 2, 3);
    Canvas dst(20, 16, kFill);
    ASSERT_TRUE(BitBlt(dst.dc(), 3, 2, 12, 9, src.dc(), 5, 4, SRCCOPY));
    auto to = dst.read();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            bool in = x >= 3 && x < 15 && y >= 2 && y < 11;
            // Goes back from the destination to the source: subtract the destination origin 3,2
            // and add the source origin 5,4. Destination pixel 3,2 is thus compared with index 4 *
            // 20 + 5 = 85.
            COLORREF want = in ? from[size_t((y - 2 + 4) * 20 + (x - 3 + 5))] : kFill;
            ASSERT_EQ(to[size_t(y * 20 + x)], want) << x << "," << y;
        }
    EXPECT_FALSE(BitBlt(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 0x00EE0086)); // only SRCCOPY

    // To a real window: the copy has been carried out when BitBlt returns.
    TestWindow window(20, 16);
    Window w = window.window;
    HDC wdc = gdi::createWindowContext(x11::Id(w));
    ASSERT_TRUE(BitBlt(wdc, 0, 0, 20, 16, src.dc(), 0, 0, SRCCOPY));
    std::vector<COLORREF> shown = testpixels::readPixels(w, 0, 0, 20, 16);
    // The size is asserted before the loop indexes the vector, so a failed read-back ends the test
    // here instead of reading past its end.
    ASSERT_EQ(shown.size(), from.size());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(shown[size_t(y * 20 + x)], from[size_t(y * 20 + x)]) << x << "," << y;
    EXPECT_EQ(GetPixel(wdc, 4, 5), from[5 * 20 + 4]);
    gdi::releaseWindowContext(wdc);
}

TEST(GdiFigures, BitmapsFromPixelsHoldThemExactly) {
    COLORREF pixels[3 * 2] = {RGB(255, 0, 0), RGB(0, 255, 0),     RGB(0, 0, 255),
                              RGB(1, 2, 3),   RGB(192, 192, 192), RGB(255, 255, 255)};
    HBITMAP bm = testgdi::createBitmap(3, 2, pixels);
    ASSERT_NE(bm, 0);
    HDC mem = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(mem, bm);
    Canvas c(5, 4, kBack);
    // Copied to 1,1 rather than to the corner, which is why the check below adds one to both the
    // row and the column.
    BitBlt(c.dc(), 1, 1, 3, 2, mem, 0, 0, SRCCOPY);
    auto px = c.read();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(px[size_t((y + 1) * 5 + x + 1)], pixels[y * 3 + x]) << x << "," << y;
    EXPECT_EQ(testgdi::createBitmap(0, 2, pixels), 0);
    EXPECT_EQ(testgdi::createBitmap(2, 2, nullptr), 0);
    // The bitmap leaves the context before either is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bm);
}

// In a copy from monochrome to colour, the white bits take the destination's background colour and
// the black bits its text colour. The left half, filled white, must come out as kBrush and the
// right half as kPen, whatever brush or pen is selected.
TEST(GdiFigures, MonochromeCopiesTakeTheBackgroundAndTextColours) {
    HDC mono = CreateCompatibleDC(0);
    HBITMAP bits = CreateCompatibleBitmap(mono, 6, 2); // monochrome, as the context is
    HGDIOBJ old = SelectObject(mono, bits);
    RECT left{0, 0, 3, 2}, right{3, 0, 6, 2};
    FillRect(mono, &left, HBRUSH(GetStockObject(WHITE_BRUSH)));
    FillRect(mono, &right, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(mono, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mono, 5, 1), RGB(0, 0, 0));
    // The starting colour is neither of the two expected ones, so a pixel that the copy misses
    // cannot pass.
    Canvas colour(6, 2, RGB(9, 9, 9));
    SetBkColor(colour.dc(), kBrush);
    SetTextColor(colour.dc(), kPen);
    ASSERT_TRUE(BitBlt(colour.dc(), 0, 0, 6, 2, mono, 0, 0, SRCCOPY));
    auto px = colour.read();
    // Index 6 + x is the second row, which also shows that the copy went beyond the first.
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(px[size_t(6 + x)], x < 3 ? kBrush : kPen) << x;
    EXPECT_FALSE(BitBlt(mono, 0, 0, 6, 2, colour.dc(), 0, 0, SRCCOPY)); // not the other way
    SelectObject(mono, old);
    DeleteObject(bits);
    DeleteDC(mono);
}

TEST(GdiFigures, ClipRectLimitsAWindowContext) {
    TestWindow w(10, 10);
    HDC wdc = gdi::createWindowContext(x11::Id(w.window));
    // Columns 2 to 5 of rows 3 and 4, so only 8 of the window's 100 pixels may change while the
    // clip is set.
    RECT clip{2, 3, 6, 5};
    gdi::setClipRect(wdc, &clip);
    HBRUSH b = CreateSolidBrush(kBrush);
    RECT all{0, 0, 10, 10};
    Canvas other(10, 10, kBack); // an unclipped context drawing in the same colours between
    FillRect(wdc, &all, b);
    FillRect(other.dc(), &all, b);
    SelectObject(wdc, b);
    // Without this the pen's outline could bring in a colour other than kBrush, and the check
    // below accepts only kBrush and the background.
    SelectObject(wdc, GetStockObject(NULL_PEN));
    Ellipse(wdc, -5, -5, 20, 20); // covers the whole window but for the clip
    for (COLORREF p : other.read())
        ASSERT_EQ(p, kBrush); // the other context's drawing was not clipped
    XSync(x11::display(), False);
    std::vector<COLORREF> shown = testpixels::readPixels(w.window, 0, 0, 10, 10);
    ASSERT_EQ(shown.size(), 100u);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            bool in = x >= 2 && x < 6 && y >= 3 && y < 5;
            ASSERT_EQ(shown[size_t(y * 10 + x)], in ? kBrush : kBack) << x << "," << y;
        }
    // Passing null removes the clip. Pixel 0,0 lies outside the old rectangle, so it can only take
    // the brush colour if the whole window is drawable again.
    gdi::setClipRect(wdc, nullptr);
    FillRect(wdc, &all, b);
    EXPECT_EQ(GetPixel(wdc, 0, 0), kBrush);
    // Takes brush b out of the context, so that it is no longer selected when it is deleted below.
    SelectObject(wdc, GetStockObject(WHITE_BRUSH));
    gdi::releaseWindowContext(wdc);
    DeleteObject(b);
}

TEST(GdiFigures, ContextsOfAWindowThatGoesDrawNothingMore) {
    // Built in place because TestWindow destroys its window in its destructor: a temporary copied
    // into the optional would take the window with it. The optional also lets the test destroy the
    // window midway, while the context lives on.
    std::optional<TestWindow> w(std::in_place, 20, 10);
    const x11::Id window = x11::Id(w->window);
    HDC wdc = gdi::createWindowContext(window);
    TextOut(wdc, 0, 0, "abc", 3); // the context now holds an Xft target on the window
    Rectangle(wdc, 0, 0, 5, 5);
    // The order matters: the drawing layer is told first and the X window is destroyed afterwards.
    // From then on the context's calls have to fail by themselves, since a request that named the
    // destroyed window would raise an X error and be counted below.
    gdi::windowGone(window);
    w.reset(); // the X window is destroyed
    int errors = xErrorsDuring([&] {
        EXPECT_FALSE(Rectangle(wdc, 0, 0, 5, 5));
        EXPECT_FALSE(TextOut(wdc, 0, 0, "abc", 3));
        EXPECT_FALSE(BitBlt(wdc, 0, 0, 5, 5, wdc, 0, 0, SRCCOPY));
        // The handle remains a window context after its window has gone, and its holder still has
        // to release it.
        EXPECT_TRUE(gdi::isWindowContext(wdc));
        gdi::releaseWindowContext(wdc);
    });
    EXPECT_EQ(errors, 0);
    // Compared with zero, not with a count taken beforehand, so no other context may be alive at
    // this point.
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::DC), 0);
}

TEST(GdiFigures, GetPixelReadsTheBitmapAndRefusesPointsOutsideIt) {
    Canvas canvas(5, 4, RGB(12, 34, 56));
    EXPECT_EQ(GetPixel(canvas.dc(), 4, 3), RGB(12, 34, 56));
    // One step past each side, then an extreme x. The result 0xFFFFFFFF cannot be mistaken for a
    // pixel, because colours have the form 0x00BBGGRR with a zero top byte.
    for (auto [x, y] : {std::pair{5, 0}, {0, 4}, {-1, 2}, {2, -1}, {INT_MAX, 0}})
        EXPECT_EQ(GetPixel(canvas.dc(), x, y), 0xFFFFFFFFu) << x << "," << y;
}

TEST(GdiFigures, ExtremeCoordinatesAreHarmlessAndKeepWhatLands) {
    Canvas canvas(16, 12, kBack);
    // One colour for pen and brush: this test is about where figures land, not which part of them
    // does.
    Tools tools(canvas, PS_INSIDEFRAME, 2, kBrush, kBrush);
    int errors = xErrorsDuring([&] {
        // Each call in this batch is either empty or inverted, or lies wholly off the 16 x 12
        // bitmap, so the canvas must still be background afterwards.
        HDC dc = canvas.dc();
        Rectangle(dc, 32767, 32767, -32768, -32768); // inverted
        Rectangle(dc, INT_MAX, 0, INT_MIN, 5);
        Ellipse(dc, 32767, 0, 32760, 10);
        Pie(dc, INT_MIN, INT_MIN, INT_MIN + 5, INT_MIN + 5, 0, 0, 1, 1);
        Rectangle(dc, 32000, 32000, INT_MAX, INT_MAX);
        Ellipse(dc, 32700, -32768, INT_MAX, INT_MIN); // inverted in y
        MoveTo(dc, INT_MIN, INT_MIN);
        LineTo(dc, INT_MIN, INT_MAX);
        // Starts where the previous line ended, at INT_MIN, INT_MAX, and never rises above row
        // 32767, so it passes far below the bitmap.
        LineTo(dc, 32767, 32767);
        RECT far{32767, 32767, -32768, -32768};
        FillRect(dc, &far, HBRUSH(GetStockObject(WHITE_BRUSH)));
        // The right edge would be INT_MIN + INT_MAX = -1, so the rectangle ends just short of the
        // bitmap.
        BitBlt(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX, dc, 0, 0, SRCCOPY);
        BitBlt(dc, 0, 0, 32767, 32767, dc, 32767, 32767, SRCCOPY);
        BitBlt(dc, 5, 5, -10, 8, dc, 0, 0, SRCCOPY);
    });
    EXPECT_EQ(errors, 0);
    for (COLORREF px : canvas.read())
        ASSERT_EQ(px, kBack) << canvas.picture(kLegend);

    // Figures far larger than the bitmap still paint exactly what lies inside it.
    errors = xErrorsDuring([&] { Rectangle(canvas.dc(), INT_MIN, INT_MIN, INT_MAX, INT_MAX); });
    EXPECT_EQ(errors, 0);
    for (COLORREF px : canvas.read())
        ASSERT_EQ(px, kBrush) << canvas.picture(kLegend);
    // The clears between these figures are needed because all of them paint the same colour:
    // without one, the next check would pass on what the last figure left.
    canvas.clear(kBack);
    errors = xErrorsDuring([&] { Ellipse(canvas.dc(), -32760, -32760, 32760, 32760); });
    EXPECT_EQ(errors, 0);
    for (COLORREF px : canvas.read()) // the bitmap lies near the centre of this ellipse
        ASSERT_EQ(px, kBrush) << canvas.picture(kLegend);
    canvas.clear(kBack);
    errors = xErrorsDuring([&] {
        // The pen is still 2 wide, so the line along row 3 also paints row 4. Both ends lie far
        // outside the bitmap, and the part that crosses it must be neither shifted nor lost.
        MoveTo(canvas.dc(), -30000, 3);
        LineTo(canvas.dc(), INT_MAX, 3);
    });
    EXPECT_EQ(errors, 0);
    auto px = canvas.read();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(px[size_t(y * 16 + x)], y == 3 || y == 4 ? kBrush : kBack)
                << x << "," << y << "\n"
                << canvas.picture(kLegend);
}

} // namespace
