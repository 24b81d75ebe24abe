// SPDX-License-Identifier: MIT
// The readouts' texts fit their wells: the main window built from its own template at several
// resolutions (Xft.dpi on the server, the connection opened anew for each), and the widest text
// each form of the readout rule can give measured with the font the readout draws in.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "resources.h"
#include "torvane.h"
#include "user_fixture.h"

#include <string>
#include <vector>

namespace {

constexpr HINSTANCE kInstance = 0x63;

// Xft.dpi on the server's resource database, for the connections opened from now on; 96
// removes the setting.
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

// The layer's connection again, reading the resources anew, with the program's templates.
void reopenDisplay() {
    PlatformCloseDisplay();
    ASSERT_TRUE(PlatformOpenDisplay(testsupport::displayName().c_str()));
    SetResourceTable(kInstance, g_Resources, g_nResources);
    WNDCLASS wc = fixture::dialogClass(kInstance, DefDlgProc, "Torvane");
    RegisterClass(&wc); // refused when an earlier opening registered it already
}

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
    void SetUp() override {
        setServerDpi(GetParam());
        reopenDisplay();
    }
    void TearDown() override {
        setServerDpi(96);
        reopenDisplay();
    }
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
