// SPDX-License-Identifier: MIT
// System colours, metrics and the tick counter, with the hooks tests use to replace them.
#include <gtest/gtest.h>

#include "winsys.h"
#include "winsys_testing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace {

// Relative luminance of a colour, 0 for black to 1 for white, and the contrast of two colours
// from 1 (the same) to 21 (black and white): the measures of legibility for text on screens.
double Luminance(COLORREF c) {
    auto linear = [](int v) {
        double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(c)) + 0.7152 * linear(GetGValue(c)) +
           0.0722 * linear(GetBValue(c));
}
double Contrast(COLORREF a, COLORREF b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a user needs of the scheme: text legible on what it is drawn on, buttons that look
// raised, disabled text told from enabled text, a selection that stands out.
TEST(System, StandardColourSchemeIsLegibleAndLooksRaised) {
    // Text at least 4.5:1 against its own background, the contrast asked of body text.
    const std::pair<int, int> kTextOn[] = {
        {COLOR_WINDOWTEXT, COLOR_WINDOW},       {COLOR_BTNTEXT, COLOR_BTNFACE},
        {COLOR_MENUTEXT, COLOR_MENU},           {COLOR_CAPTIONTEXT, COLOR_ACTIVECAPTION},
        {COLOR_HIGHLIGHTTEXT, COLOR_HIGHLIGHT}, {COLOR_INACTIVECAPTIONTEXT, COLOR_INACTIVECAPTION},
    };
    for (auto [text, background] : kTextOn)
        EXPECT_GE(Contrast(GetSysColor(text), GetSysColor(background)), 4.5)
            << "text " << text << " on " << background;

    // A raised edge is lit above and left, shaded below and right: highlight, face and shadow
    // in falling brightness, each step one the eye sees; the frame around a button stands out
    // from all three.
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    EXPECT_GT(Luminance(light), Luminance(face));
    EXPECT_GT(Luminance(face), Luminance(shadow));
    EXPECT_GE(Contrast(light, face), 1.5);
    EXPECT_GE(Contrast(face, shadow), 1.5);
    for (COLORREF part : {light, face, shadow})
        EXPECT_GE(Contrast(GetSysColor(COLOR_WINDOWFRAME), part), 3.0) << std::hex << part;

    // Disabled text on a button is seen, but weaker than enabled text.
    double gray = Contrast(GetSysColor(COLOR_GRAYTEXT), face);
    EXPECT_GE(gray, 1.5);
    EXPECT_LT(gray, Contrast(GetSysColor(COLOR_BTNTEXT), face));
    // A selection stands out from the window it is in, and the window frame from the window.
    EXPECT_GE(Contrast(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW)), 3.0);
    EXPECT_GE(Contrast(GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOW)), 3.0);

    // The panel's light grey and the wells' mid grey, which every picture of the program shows.
    EXPECT_EQ(face, RGB(192, 192, 192));
    EXPECT_EQ(shadow, RGB(128, 128, 128));
}

// The hook replaces one colour and nothing else, keeps colours to 24 bits, and the reset brings
// the whole scheme back; an index outside the scheme reads 0 and cannot be set.
TEST(System, ReplacedColoursComeBackWithTheReset) {
    constexpr int kCount = COLOR_BTNHIGHLIGHT + 1;
    std::array<COLORREF, kCount> standard{};
    for (int i = 0; i < kCount; ++i)
        standard[std::size_t(i)] = GetSysColor(i);

    TestingSetSysColor(COLOR_BTNFACE, 0xFF030201); // the top byte is no part of a colour
    TestingSetSysColor(kCount, RGB(9, 9, 9));
    TestingSetSysColor(-1, RGB(9, 9, 9));
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(GetSysColor(i), i == COLOR_BTNFACE ? RGB(1, 2, 3) : standard[std::size_t(i)])
            << i;
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(kCount), 0u);

    TestingSetSysColor(COLOR_BTNSHADOW, RGB(4, 5, 6));
    TestingResetSysColors();
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(GetSysColor(i), standard[std::size_t(i)]) << i;
}

TEST(System, MetricsOfTheTestScreen) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYBORDER), 1); // the test server sets no Xft.dpi: 96
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
    TestingSetBorderMetric(3);
    EXPECT_EQ(GetSystemMetrics(SM_CYBORDER), 3);
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 3);
    TestingSetBorderMetric(0);
    EXPECT_EQ(GetSystemMetrics(SM_CYBORDER), 1);
}

DWORD g_fakeTicks = 0;

TEST(System, TickCountIsMonotonicMillisecondsAndCanBeReplaced) {
    DWORD a = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    DWORD b = GetTickCount();
    EXPECT_GE(DWORD(b - a), 30u); // never less than the time slept
    EXPECT_LT(DWORD(b - a), 60000u);

    TestingSetTickSource([] { return g_fakeTicks; });
    g_fakeTicks = 0xFFFFFFF0u;
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    g_fakeTicks += 0x20; // wraps
    EXPECT_EQ(GetTickCount(), 0x10u);
    TestingSetTickSource(nullptr);
    EXPECT_LT(DWORD(GetTickCount() - b), 60000u);
}

} // namespace
