// SPDX-License-Identifier: MIT
// System values asked for before any display is open: harmless, with the 96-dpi defaults.
#include <gtest/gtest.h>

#include "winsys.h"
#include "winsys_testing.h"

#include <cstring>

namespace {

TEST(SystemValues, WithoutADisplayMetricsTakeTheirDefaults) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CYBORDER), 1);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    TestingSetBorderMetric(2);
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 2);
    TestingSetBorderMetric(0);
    EXPECT_EQ(GetSysColor(COLOR_WINDOWFRAME), RGB(0, 0, 0));
    // Drawing objects need no display; contexts do.
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_NE(b, 0);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_EQ(CreateCompatibleDC(0), 0);
}

// What needs the server says so before there is one, instead of reaching for a connection that
// does not exist.
TEST(SystemValues, WithoutADisplayCallsThatNeedTheServerFail) {
    EXPECT_FALSE(GdiFlush());
    EXPECT_EQ(GetDC(0), 0);
    LOGFONT lf{};
    lf.lfHeight = -11;
    std::strcpy(lf.lfFaceName, "Helv");
    EXPECT_EQ(CreateFontIndirect(&lf), 0);
    PLATFORMSERVERINFO info{};
    EXPECT_FALSE(PlatformGetServerInfo(&info));
    // A class can be registered before the display opens; a window of it cannot be made.
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Early";
    EXPECT_TRUE(RegisterClass(&wc));
    EXPECT_EQ(CreateWindow("Early", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 1, nullptr), 0);
}

} // namespace
