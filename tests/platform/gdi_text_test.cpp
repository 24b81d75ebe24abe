// SPDX-License-Identifier: MIT
// Text through fontconfig and Xft: the dialog face resolves to a Helvetica-metric sans-serif
// face with sensible metrics, text lies on an opaque background of the background colour,
// DrawText aligns, measures and underlines mnemonics.
#include <gtest/gtest.h>

#include "gdi_canvas.h"

#include <climits>
#include <cstring>
#include <string>

using testgdi::Canvas;

namespace {

constexpr COLORREF kBack = RGB(0, 0, 255);
constexpr COLORREF kBk = RGB(0, 255, 0);
constexpr COLORREF kInk = RGB(0, 0, 0);

HFONT makeFont(const char* face, int height) {
    LOGFONT lf{};
    lf.lfHeight = std::int16_t(height);
    lf.lfWeight = FW_NORMAL;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// A canvas with a font selected and the test colours set.
struct TextCanvas : Canvas {
    TextCanvas(int w, int h, HFONT f) : Canvas(w, h, kBack), font(f) {
        old = SelectObject(dc(), font);
        SetBkColor(dc(), kBk);
        SetTextColor(dc(), kInk);
    }
    ~TextCanvas() {
        SelectObject(dc(), old);
        DeleteObject(font);
    }
    // The smallest box holding every pixel that is not the canvas colour.
    RECT painted() const {
        auto px = read();
        RECT r{32767, 32767, -1, -1};
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (px[size_t(y * width() + x)] != kBack) {
                    r.left = std::min<std::int16_t>(r.left, std::int16_t(x));
                    r.top = std::min<std::int16_t>(r.top, std::int16_t(y));
                    r.right = std::max<std::int16_t>(r.right, std::int16_t(x + 1));
                    r.bottom = std::max<std::int16_t>(r.bottom, std::int16_t(y + 1));
                }
        return r;
    }
    HFONT font;
    HGDIOBJ old;
};

TEST(GdiText, DialogFacesResolveToAHelveticaMetricSansSerif) {
    for (const char* face : {"Helv", "MS Sans Serif"}) {
        HFONT f = makeFont(face, -11); // 8 points at 96 dpi
        ASSERT_NE(f, 0) << face;
        char family[64] = {};
        ASSERT_TRUE(gdi::fontFace(f, family, sizeof family));
        const std::string got = family;
        EXPECT_TRUE(got == "Liberation Sans" || got == "Helvetica" || got == "Arimo" ||
                    got == "Nimbus Sans" || got == "Arial")
            << face << " became " << got;
        TEXTMETRIC tm{};
        ASSERT_TRUE(gdi::fontMetrics(f, &tm));
        EXPECT_GE(tm.tmHeight, 11) << face;
        EXPECT_LE(tm.tmHeight, 15) << face;
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_GT(tm.tmAscent, tm.tmDescent);
        EXPECT_GT(tm.tmDescent, 0);
        EXPECT_GE(tm.tmAveCharWidth, 4);
        EXPECT_LE(tm.tmAveCharWidth, 7);
        EXPECT_GT(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        DeleteObject(f);
    }
    // A positive height asks for the cell height.
    HFONT cell = makeFont("Helv", 20);
    TEXTMETRIC tm{};
    ASSERT_TRUE(gdi::fontMetrics(cell, &tm));
    EXPECT_NEAR(tm.tmHeight, 20, 1);
    DeleteObject(cell);
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Font), 0);
    EXPECT_EQ(gdi::screenDpi(), 96); // the test server sets no Xft.dpi
}

TEST(GdiText, TextLiesOnAnOpaqueBackgroundOfTheBkColour) {
    TextCanvas c(80, 24, makeFont("Helv", -11));
    ASSERT_TRUE(TextOut(c.dc(), 3, 4, "Hello", 5));
    DWORD extent = GetTextExtent(c.dc(), "Hello", 5);
    int w = LOWORD(extent), h = HIWORD(extent);
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc(), &tm);
    EXPECT_EQ(h, tm.tmHeight);
    EXPECT_GT(w, 15);
    auto px = c.read();
    int ink = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 80; ++x) {
            COLORREF p = px[size_t(y * 80 + x)];
            bool in = x >= 3 && x < 3 + w && y >= 4 && y < 4 + h;
            if (!in) {
                ASSERT_EQ(p, kBack) << x << "," << y;
            } else {
                ASSERT_NE(p, kBack) << x << "," << y; // background filled behind the glyphs
                ink += p != kBk;
            }
        }
    EXPECT_GT(ink, 20); // and the glyphs drawn over it

    // Transparent: the canvas shows through, the glyphs are still drawn.
    c.clear(kBack);
    SetBkMode(c.dc(), TRANSPARENT);
    TextOut(c.dc(), 3, 4, "Hello", 5);
    int kept = 0, drawn = 0;
    for (COLORREF p : c.read()) {
        kept += p == kBack;
        drawn += p != kBack;
        ASSERT_NE(p, kBk);
    }
    EXPECT_GT(drawn, 20);
    EXPECT_GT(kept, 80 * 24 - w * h);
}

TEST(GdiText, TextAtExtremeCoordinatesIsHarmlessAndKeepsWhatLands) {
    TextCanvas c(60, 16, makeFont("Helv", -11));
    const std::string line(8000, 'W'); // far wider than X's 16-bit range
    int errors = testgdi::xErrorsDuring([&] {
        TextOut(c.dc(), INT_MIN, INT_MIN, "x", 1);
        TextOut(c.dc(), INT_MAX, 2, "x", 1);
        TextOut(c.dc(), 32760, 32760, "xyz", 3);
        TextOut(c.dc(), 2, -32768, "xyz", 3);
        RECT far{32000, 32000, 32767, 32767};
        DrawText(c.dc(), "E&xit", -1, &far, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    });
    EXPECT_EQ(errors, 0);
    for (COLORREF p : c.read())
        ASSERT_EQ(p, kBack);
    // A line starting far left and ending far right still covers the canvas exactly where it
    // would: its background fills every row of its height, left edge to right edge.
    errors =
        testgdi::xErrorsDuring([&] { TextOut(c.dc(), -32000, 1, line.c_str(), int(line.size())); });
    EXPECT_EQ(errors, 0);
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc(), &tm);
    auto px = c.read();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 60; ++x) {
            bool in = y >= 1 && y < 1 + tm.tmHeight;
            ASSERT_EQ(px[size_t(y * 60 + x)] != kBack, in) << x << "," << y;
        }
}

TEST(GdiText, DrawTextAlignsAndMeasures) {
    TextCanvas c(120, 30, makeFont("Helv", -11));
    DWORD extent = GetTextExtent(c.dc(), "Average:", -1);
    const int w = LOWORD(extent), h = HIWORD(extent);
    struct Case {
        UINT format;
        int left, top;
    } cases[] = {
        {DT_LEFT, 0, 0},
        {DT_CENTER, (120 - w) / 2, 0},
        {DT_RIGHT, 120 - w, 0},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, (120 - w) / 2, (30 - h) / 2},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 120 - w, 30 - h},
    };
    for (const auto& k : cases) {
        c.clear(kBack);
        RECT r{0, 0, 120, 30};
        EXPECT_EQ(DrawText(c.dc(), "Average:", -1, &r, k.format), h);
        RECT p = c.painted();
        EXPECT_EQ(p.left, k.left) << k.format;
        EXPECT_EQ(p.top, k.top) << k.format;
        EXPECT_EQ(p.right, k.left + w) << k.format;
        EXPECT_EQ(p.bottom, k.top + h) << k.format;
    }
    c.clear(kBack);
    RECT calc{10, 5, 11, 6};
    EXPECT_EQ(DrawText(c.dc(), "Average:\nFastest:", -1, &calc, DT_CALCRECT), 2 * h);
    EXPECT_EQ(calc.left, 10);
    EXPECT_EQ(calc.top, 5);
    EXPECT_EQ(calc.right, 10 + std::max<int>(w, LOWORD(GetTextExtent(c.dc(), "Fastest:", 8))));
    EXPECT_EQ(calc.bottom, 5 + 2 * h);
    EXPECT_EQ(c.painted().right, -1); // measuring draws nothing
}

TEST(GdiText, MnemonicsAreUnderlinedAndNoPrefixShowsTheAmpersand) {
    TextCanvas c(80, 20, makeFont("Helv", -11));
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc(), &tm);
    SetBkMode(c.dc(), TRANSPARENT);
    RECT r{0, 0, 80, 20};
    DrawText(c.dc(), "E&xit", -1, &r, DT_LEFT | DT_SINGLELINE);
    const int xFrom = LOWORD(GetTextExtent(c.dc(), "E", 1));
    const int xTo = LOWORD(GetTextExtent(c.dc(), "Ex", 2));
    const int bar = tm.tmAscent + 1;
    auto px = c.read();
    for (int x = 0; x < 80; ++x) { // "Exit" has no descenders: the row holds the bar alone
        bool under = x >= xFrom && x < xTo;
        EXPECT_EQ(px[size_t(bar * 80 + x)] == kInk, under) << x;
    }
    // Without prefixes "E&xit" is five characters, wider than "Exit", and not underlined.
    c.clear(kBack);
    RECT calc{0, 0, 0, 0};
    DrawText(c.dc(), "E&xit", -1, &calc, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    EXPECT_EQ(calc.right, LOWORD(GetTextExtent(c.dc(), "E&xit", 5)));
    RECT plain{0, 0, 0, 0};
    DrawText(c.dc(), "E&xit", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(plain.right, LOWORD(GetTextExtent(c.dc(), "Exit", 4)));
    DrawText(c.dc(), "&&Exit", -1, &r, DT_LEFT | DT_SINGLELINE);
    auto again = c.read();
    int underRow = 0;
    for (int x = 0; x < 80; ++x)
        underRow += again[size_t(bar * 80 + x)] == kInk;
    EXPECT_EQ(underRow, 0); // "&&" marks nothing
}

} // namespace
