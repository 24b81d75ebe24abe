// SPDX-License-Identifier: MIT
// System colours, metrics and the tick counter, with the hooks tests use to replace them.
#include <gtest/gtest.h>

#include "winsys.h"
#include "winsys_testing.h"

#include <thread>

namespace {

TEST(System, StandardColourScheme) {
    const std::pair<int, COLORREF> scheme[] = {
        {COLOR_SCROLLBAR, RGB(192, 192, 192)},
        {COLOR_ACTIVECAPTION, RGB(0, 0, 128)},
        {COLOR_INACTIVECAPTION, RGB(255, 255, 255)},
        {COLOR_MENU, RGB(255, 255, 255)},
        {COLOR_WINDOW, RGB(255, 255, 255)},
        {COLOR_WINDOWFRAME, RGB(0, 0, 0)},
        {COLOR_MENUTEXT, RGB(0, 0, 0)},
        {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_CAPTIONTEXT, RGB(255, 255, 255)},
        {COLOR_ACTIVEBORDER, RGB(192, 192, 192)},
        {COLOR_INACTIVEBORDER, RGB(192, 192, 192)},
        {COLOR_APPWORKSPACE, RGB(255, 255, 255)},
        {COLOR_HIGHLIGHT, RGB(0, 0, 128)},
        {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_BTNFACE, RGB(192, 192, 192)},
        {COLOR_BTNSHADOW, RGB(128, 128, 128)},
        {COLOR_GRAYTEXT, RGB(128, 128, 128)},
        {COLOR_BTNTEXT, RGB(0, 0, 0)},
        {COLOR_INACTIVECAPTIONTEXT, RGB(0, 0, 0)},
        {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
    };
    for (auto [index, color] : scheme)
        EXPECT_EQ(GetSysColor(index), color) << index;

    TestingSetSysColor(COLOR_BTNFACE, RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(128, 128, 128));
    TestingResetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(21), 0u);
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
