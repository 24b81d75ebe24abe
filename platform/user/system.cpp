// SPDX-License-Identifier: MIT
// System values of the window half: the colour scheme (GetSysColor), metrics
// (GetSystemMetrics), the millisecond tick counter (GetTickCount), and the test hooks that
// replace them.
#include "winsys_system.h"
#include "winsys_testing.h"
#include "x11/draw_driver.h"

#include <array>
#include <cmath>
#include <ctime>

namespace {

constexpr int kColorCount = COLOR_BTNHIGHLIGHT + 1;

// The standard colour scheme, by COLOR_ index.
constexpr std::array<COLORREF, kColorCount> kStandardColors = {
    RGB(192, 192, 192), // scrollbar
    RGB(192, 192, 192), // background (desktop)
    RGB(0, 0, 128),     // active caption
    RGB(255, 255, 255), // inactive caption
    RGB(255, 255, 255), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(255, 255, 255), // app workspace
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlight text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // gray text
    RGB(0, 0, 0),       // button text
    RGB(0, 0, 0),       // inactive caption text
    RGB(255, 255, 255), // button highlight
};

std::array<COLORREF, kColorCount> g_colors = kStandardColors;
DWORD (*g_tickSource)() = nullptr;
int g_borderOverride = 0;

DWORD monotonicTicks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Unsigned arithmetic wraps at 2^32 milliseconds (about 49.7 days), as the counter should.
    return DWORD(std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u);
}

// Thin borders are one pixel at 96 dpi and grow with the screen's resolution, so that lines
// drawn one border wide stay visible on dense screens.
int borderPixels() {
    if (g_borderOverride > 0)
        return g_borderOverride;
    int scale = int(std::lround(x11::draw::screenDpi() / 96.0));
    return scale < 1 ? 1 : scale;
}

} // namespace

DWORD GetSysColor(int index) {
    return index >= 0 && index < kColorCount ? g_colors[size_t(index)] : 0;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return x11::draw::screenWidth();
    case SM_CYSCREEN: return x11::draw::screenHeight();
    case SM_CXBORDER:
    case SM_CYBORDER: return borderPixels();
    case SM_CYCAPTION: return 20 * borderPixels();
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
    }
}

DWORD GetTickCount() {
    return g_tickSource ? g_tickSource() : monotonicTicks();
}

void PlatformSetTickSource(DWORD (*source)()) {
    g_tickSource = source;
}

void PlatformSetSysColor(int index, COLORREF color) {
    if (index >= 0 && index < kColorCount)
        g_colors[size_t(index)] = color & 0xFFFFFF;
}

void PlatformResetSysColors() {
    g_colors = kStandardColors;
}

void PlatformSetBorderMetric(int pixels) {
    g_borderOverride = pixels > 0 ? pixels : 0;
}
