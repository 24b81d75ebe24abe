// SPDX-License-Identifier: MIT
// The drawing half against bad input beyond what the object and figure tests try: the calls
// those leave out with zero, stale and foreign handles; stock and selected objects deleted in
// every order; and a bounded random driver that throws figures, fills, lines, copies and text
// with coordinates from the whole signed 16-bit range (and beyond) at a small bitmap. No call
// may raise an X error, and nothing may land outside the figure's own box.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "gdi_canvas.h"

#include <algorithm>
#include <climits>
#include <random>

namespace {

using testgdi::Canvas;
using testgdi::xErrorsDuring;

constexpr COLORREF kBack = RGB(0, 0, 255);
constexpr COLORREF kInk = RGB(255, 255, 0);

struct Counts {
    int brushes, pens, bitmaps, fonts, dcs;
    bool operator==(const Counts&) const = default;
};
Counts Live() {
    return {TestingLiveObjects(TestingObjectKind::Brush),
            TestingLiveObjects(TestingObjectKind::Pen),
            TestingLiveObjects(TestingObjectKind::Bitmap),
            TestingLiveObjects(TestingObjectKind::Font), TestingLiveObjects(TestingObjectKind::DC)};
}

TEST(GdiBadInput, TheRemainingCallsRefuseZeroStaleAndForeignContexts) {
    Counts before = Live();
    HDC stale = CreateCompatibleDC(0);
    DeleteDC(stale);
    HBRUSH brush = CreateSolidBrush(kInk);
    const HANDLE window = 0x0401; // the form of a window handle (bit 15 clear)
    const HANDLE bad[] = {0, stale, brush, window, 0x7FFF, 0x8000, 0xFFFF};
    int errors = xErrorsDuring([&] {
        for (HANDLE h : bad) {
            SCOPED_TRACE(h);
            EXPECT_FALSE(Pie(h, 0, 0, 4, 4, 0, 0, 4, 4));
            EXPECT_EQ(MoveTo(h, 1, 1), 0u);
            RECT r{0, 0, 4, 4};
            EXPECT_EQ(FillRect(h, &r, brush), 0);
            EXPECT_EQ(FillRect(h, nullptr, brush), 0);
            SetBkColor(h, kInk);
            EXPECT_EQ(GetBkColor(h), 0u);
            SetTextColor(h, kInk);
            EXPECT_EQ(SetBkMode(h, TRANSPARENT), 0);
            EXPECT_EQ(DrawText(h, "text", -1, &r, DT_CALCRECT), 0);
            TEXTMETRIC tm{};
            EXPECT_FALSE(GetTextMetrics(h, &tm));
            EXPECT_EQ(GetTextExtent(h, "text", 4), 0u);
            EXPECT_FALSE(TextOut(h, 0, 0, nullptr, 5));
            EXPECT_EQ(ReleaseDC(0, h), 0);
        }
    });
    EXPECT_EQ(errors, 0);
    DeleteObject(brush);
    EXPECT_EQ(Live(), before);
}

// Stock objects may be deleted while selected and stay usable; a context deleted while it
// holds objects that were deleted meanwhile frees them; a window's context is not a memory
// context's to delete, and a memory context is not released like a window's.
TEST(GdiBadInput, StockAndSelectedObjectsDeletedInAnyOrder) {
    Counts before = Live();
    {
        Canvas c(4, 4, kBack);
        HGDIOBJ stockBrush = GetStockObject(BLACK_BRUSH), stockPen = GetStockObject(WHITE_PEN);
        HGDIOBJ oldBrush = SelectObject(c.dc(), stockBrush);
        HGDIOBJ oldPen = SelectObject(c.dc(), stockPen);
        EXPECT_TRUE(DeleteObject(stockBrush));
        EXPECT_TRUE(DeleteObject(stockPen));
        EXPECT_EQ(GetStockObject(BLACK_BRUSH), stockBrush);
        Rectangle(c.dc(), 0, 0, 4, 4);
        EXPECT_EQ(GetPixel(c.dc(), 0, 0), RGB(255, 255, 255)); // the white pen's outline
        EXPECT_EQ(GetPixel(c.dc(), 1, 1), RGB(0, 0, 0));       // the black brush inside
        SelectObject(c.dc(), oldBrush);
        SelectObject(c.dc(), oldPen);

        // Everything a context holds deleted first, the context last.
        HDC dc = CreateCompatibleDC(c.dc());
        HBITMAP bm = CreateCompatibleBitmap(c.dc(), 3, 3);
        HBRUSH b = CreateSolidBrush(kInk);
        HPEN p = CreatePen(PS_INSIDEFRAME, 2, kInk);
        SelectObject(dc, bm);
        SelectObject(dc, b);
        SelectObject(dc, p);
        EXPECT_TRUE(DeleteObject(bm));
        EXPECT_TRUE(DeleteObject(b));
        EXPECT_TRUE(DeleteObject(p));
        EXPECT_FALSE(DeleteObject(b)); // the handle died at the first deletion
        EXPECT_EQ(xErrorsDuring([&] { Rectangle(dc, 0, 0, 3, 3); }), 0);
        EXPECT_TRUE(DeleteDC(dc));
        EXPECT_FALSE(DeleteDC(dc));

        HDC window = GetDC(0);
        EXPECT_FALSE(DeleteDC(window));
        EXPECT_EQ(ReleaseDC(0, c.dc()), 0);
        EXPECT_EQ(ReleaseDC(0, window), 1);
        EXPECT_EQ(ReleaseDC(0, window), 0);
    }
    EXPECT_EQ(Live(), before);
}

// A random coordinate: mostly anywhere in (and a little past) the 16-bit range, now and then
// near the bitmap so that the figures really draw, clipped at its edges.
int Coordinate(std::mt19937& rng) {
    switch (rng() % 6) {
    case 0:
    case 1:
    case 2: return int(rng() % 121) - 40; // around the 40x30 bitmap
    case 3: return (rng() % 2) ? INT_MAX - int(rng() % 3) : INT_MIN + int(rng() % 3);
    case 4: return int(rng() % 2) ? 32767 : -32768;
    default: return int(rng() % 65536) - 32768;
    }
}

TEST(GdiBadInput, RandomFiguresAcrossTheWholeRangeStayInTheirBoxes) {
    constexpr int kCases = 2000;
    Counts before = Live();
    {
        Canvas canvas(40, 30, kBack);
        Canvas source(40, 30, kInk);
        HDC dc = canvas.dc();
        HBRUSH brush = CreateSolidBrush(kInk);
        HPEN thin = CreatePen(PS_SOLID, 1, kInk);
        HPEN frame = CreatePen(PS_INSIDEFRAME, 3, kInk);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, thin);
        SetBkColor(dc, kInk);
        SetTextColor(dc, kInk);
        std::mt19937 rng(2026);
        int drew = 0;
        for (int n = 0; n < kCases; ++n) {
            int a = Coordinate(rng), b = Coordinate(rng), c = Coordinate(rng), d = Coordinate(rng);
            int kind = int(rng() % 8);
            // The box the figure may paint: left, top inclusive; right, bottom exclusive.
            long l = std::min(a, c), t = std::min(b, d), r = std::max(a, c), bt = std::max(b, d);
            bool empty = false;
            const char* name = "";
            int errors = xErrorsDuring([&] {
                SelectObject(dc, rng() % 2 ? thin : frame);
                switch (kind) {
                case 0:
                    name = "Rectangle", Rectangle(dc, a, b, c, d), empty = a >= c || b >= d;
                    l = a, t = b, r = c, bt = d;
                    break;
                case 1:
                    name = "Ellipse", Ellipse(dc, a, b, c, d), empty = a >= c || b >= d;
                    l = a, t = b, r = c, bt = d;
                    break;
                case 2:
                    name = "Pie";
                    Pie(dc, a, b, c, d, Coordinate(rng), Coordinate(rng), Coordinate(rng),
                        Coordinate(rng));
                    empty = a >= c || b >= d;
                    l = a, t = b, r = c, bt = d;
                    break;
                case 3: {
                    name = "FillRect";
                    RECT box{std::int16_t(a), std::int16_t(b), std::int16_t(c), std::int16_t(d)};
                    FillRect(dc, &box, brush);
                    l = box.left, t = box.top, r = box.right, bt = box.bottom;
                    empty = l >= r || t >= bt;
                    break;
                }
                case 4: // a one-pixel line: its bounding box, end point left out
                    name = "LineTo";
                    SelectObject(dc, thin);
                    MoveTo(dc, a, b);
                    LineTo(dc, c, d);
                    r += 1, bt += 1;
                    break;
                case 5: {
                    name = "BitBlt";
                    int w = Coordinate(rng), h = Coordinate(rng);
                    BitBlt(dc, a, b, w, h, source.dc(), c, d, SRCCOPY);
                    l = a, t = b, r = long(a) + w, bt = long(b) + h;
                    empty = w <= 0 || h <= 0;
                    break;
                }
                default: // text lands near its point; only the absence of errors is checked
                    name = "TextOut";
                    TextOut(dc, a, b, "Wg", 2);
                    l = LONG_MIN, t = LONG_MIN, r = LONG_MAX, bt = LONG_MAX;
                    break;
                }
            });
            ASSERT_EQ(errors, 0) << name << " " << a << "," << b << "," << c << "," << d;
            auto px = canvas.read();
            bool changed = false;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) {
                    if (px[size_t(y * 40 + x)] == kBack)
                        continue;
                    changed = true;
                    ASSERT_FALSE(empty) << name << " of an empty box drew at " << x << "," << y;
                    ASSERT_TRUE(x >= l && x < r && y >= t && y < bt)
                        << name << " " << a << "," << b << "," << c << "," << d << " drew at " << x
                        << "," << y << "\n"
                        << canvas.picture({{kBack, '.'}, {kInk, '#'}});
                }
            if (changed) {
                ++drew;
                canvas.clear(kBack);
            }
        }
        RecordProperty("cases that drew", drew);
        EXPECT_GT(drew, kCases / 20); // the driver does reach the bitmap
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(thin);
        DeleteObject(frame);
    }
    EXPECT_EQ(Live(), before);
}

} // namespace
