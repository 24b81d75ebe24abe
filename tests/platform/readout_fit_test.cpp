// SPDX-License-Identifier: MIT
// The readouts' texts fit their wells: the main window built from its own template at several
// resolutions, and the widest text each form of the readout rule can give measured with the
// font the readout draws in. The layer reads Xft.dpi once, when the harness opens the display:
// the test's environment names a resource file (XENVIRONMENT, which Xlib merges into the
// server's resources) that sets it to the highest resolution checked, and each test lowers it
// as the layer itself does for a window that would not fit the screen.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "gdi/gdi_internal.h"
#include "resources.h"
#include "torvane.h"
#include "user_fixture.h"
#include "x11/resource_defaults.h"

#include <string>
#include <vector>

namespace {

constexpr HINSTANCE kInstance = 0x63;
constexpr int kHighestDpi = 192;

// For every digit, the widest text of each form the rule has: "ddddd.d" (tenths, up to
// 99999.9), "dddddd" (whole rpm) and "dddddk" (thousands), as FormatReadout writes them.
std::vector<std::string> WidestTexts() {
    std::vector<std::string> texts;
    for (int d = 1; d <= 9; ++d)
        for (double value : {d * 11111.1, d * 111111.0, d * 11111000.0}) {
            char sz[READOUT_TEXT_SIZE];
            FormatReadout(value, sz, READOUT_TEXT_SIZE);
            texts.push_back(sz);
        }
    return texts;
}

class ReadoutFit : public ::testing::TestWithParam<int> {
  protected:
    static void SetUpTestSuite() {
        SetResourceTable(kInstance, g_Resources, g_nResources);
        WNDCLASS wc = fixture::dialogClass(kInstance, DefDlgProc, "Torvane");
        ASSERT_TRUE(RegisterClass(&wc));
    }
    void SetUp() override {
        ASSERT_EQ(x11::resourceDpi(), kHighestDpi)
            << "XENVIRONMENT should set Xft.dpi (ctest does)";
        x11::lowerResourceDpi(GetParam());
        ASSERT_EQ(gdi::screenDpi(), GetParam());
    }
    void TearDown() override { x11::lowerResourceDpi(kHighestDpi); }
};

// The text is drawn right-aligned inside a pixel of margin on either side: it is whole when
// its width leaves both margins free.
TEST_P(ReadoutFit, WidestTextOfEveryFormFitsEveryReadout) {
    HWND hwndMain = CreateDialog(kInstance, "Torvane", 0, nullptr);
    ASSERT_TRUE(IsWindow(hwndMain));
    fixture::pump(hwndMain);
    std::vector<std::string> texts = WidestTexts();
    for (int id : {IDC_AVERAGE, IDC_FASTEST, IDC_CURRENT}) {
        HWND hwndReadout = GetDlgItem(hwndMain, id);
        RECT rc;
        GetClientRect(hwndReadout, &rc);
        HDC hdc = GetDC(hwndReadout);
        HGDIOBJ hfontOld = SelectObject(hdc, HGDIOBJ(SendMessage(hwndReadout, WM_GETFONT, 0, 0)));
        for (const std::string& text : texts) {
            int cx = LOWORD(GetTextExtent(hdc, text.c_str(), int(text.size())));
            EXPECT_LE(cx, rc.right - 2)
                << "\"" << text << "\" in readout " << id << ", " << rc.right << " pixels wide";
        }
        SelectObject(hdc, hfontOld);
        ReleaseDC(hwndReadout, hdc);
    }
    DestroyWindow(hwndMain);
    fixture::pump();
}

INSTANTIATE_TEST_SUITE_P(AtFourResolutions, ReadoutFit, ::testing::Values(72, 96, 144, 192),
                         [](const testing::TestParamInfo<int>& p) {
                             return std::to_string(p.param) + "dpi";
                         });

} // namespace
