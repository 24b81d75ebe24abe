// SPDX-License-Identifier: MIT
// The measurement bound to the real window system: a small dialog with a picture and three
// readouts. The frame buffer's size and first fill, a revolution timed through the layer's tick
// counter with its frames copied to the screen and no context left behind, the pump taking one
// message only before it finds the quit flag, the readouts that measurement steps write, and a
// control's rectangle in its parent's coordinates.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "gdi/gdi_internal.h"
#include "torvane.h"
#include "user_fixture.h"

#include <string>
#include <vector>

namespace {

constexpr HINSTANCE kInstance = 0x62;
constexpr UINT WM_TEST_QUIT = WM_USER + 1; // its handler accepts a close request

const DLGITEMTEMPLATE kItems[] = {
    {WS_CHILD | WS_VISIBLE | SS_BLACKRECT, 10, 6, 80, 80, IDC_PICTURE, "static", ""},
    {WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, 100, 10, 40, 12, IDC_AVERAGE, "edit", ""},
    {WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, 100, 30, 40, 12, IDC_FASTEST, "edit", ""},
    {WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY, 100, 50, 40, 12, IDC_CURRENT, "edit", ""},
};
const DLGTEMPLATE kMeter = {WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT,
                            10,
                            10,
                            150,
                            95,
                            nullptr,
                            "DRAWTEST",
                            "Meter",
                            8,
                            "Helv",
                            4,
                            kItems};
const RESOURCE kResources[] = {{RT_DIALOG, "METER", &kMeter, sizeof kMeter}};

int nHandled = 0;
LRESULT MeterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TEST_QUIT) {
        ++nHandled;
        bQuitting = 1;
        return 0;
    }
    return DefDlgProc(hwnd, msg, wParam, lParam);
}

// A tick counter that advances by one at every reading: each timed stretch counts 1 ms. The
// microsecond clock advances by qwMicrosecondStep at every reading, on its own.
DWORD dwFakeClock = 0;
DWORD StepTicks() {
    return dwFakeClock++;
}
unsigned long long qwFakeMicroseconds = 0;
unsigned long long qwMicrosecondStep = 37;
unsigned long long StepMicroseconds() {
    return qwFakeMicroseconds += qwMicrosecondStep;
}

std::string TextOf(HWND hwnd) {
    char sz[32] = {};
    GetWindowText(hwnd, sz, int(sizeof sz));
    return sz;
}

class Measure : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        SetResourceTable(kInstance, kResources, 1);
        WNDCLASS wc = fixture::dialogClass(kInstance, MeterProc, "DRAWTEST");
        ASSERT_TRUE(RegisterClass(&wc));
    }
    void SetUp() override {
        bQuitting = 0;
        bPhase = 1;
        rsStats = {};
        nBitmaps = TestingLiveObjects(TestingObjectKind::Bitmap);
        hwndMain = CreateDialog(kInstance, "METER", 0, nullptr);
        ASSERT_TRUE(IsWindow(hwndMain));
        fixture::pump(hwndMain);
        CreateDrawingTools();
        CreateFrameBuffer(GetDlgItem(hwndMain, IDC_PICTURE));
        TestingSetTickSource(StepTicks);
        TestingSetMicrosecondSource(StepMicroseconds);
        qwMicrosecondStep = 37;
        ResetRunTotals(&rtTotals, 1.0);
    }
    void TearDown() override {
        TestingSetTickSource(nullptr);
        TestingSetMicrosecondSource(nullptr);
        ResetRunTotals(&rtTotals, 1.0);
        DeleteFrameBuffer();
        DeleteDrawingTools();
        DestroyWindow(hwndMain);
        fixture::pump();
        EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Bitmap), nBitmaps);
        EXPECT_EQ(TestingLiveObjects(TestingObjectKind::DC), 0);
    }
    // The frame buffer's pixels, read from the server in one request.
    std::vector<COLORREF> FramePixels() const {
        return testpixels::readPixels(gdi::pixmapOf(hbmFrame), 0, 0, cxPicture, cyPicture);
    }
    HWND hwndMain = 0;
    int nBitmaps = 0;
};

TEST_F(Measure, FrameBufferHasThePictureSizeAndStartsBlack) {
    RECT rc;
    GetClientRect(GetDlgItem(hwndMain, IDC_PICTURE), &rc);
    EXPECT_GT(rc.right, 100);
    EXPECT_EQ(cxPicture, rc.right);
    EXPECT_EQ(cyPicture, rc.bottom);
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Bitmap), nBitmaps + 1);
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::DC), 0);
    std::vector<COLORREF> px = FramePixels();
    ASSERT_EQ(px.size(), size_t(cxPicture * cyPicture));
    EXPECT_EQ(std::count(px.begin(), px.end(), RGB(0, 0, 0)), long(px.size()));
}

// Twenty frames, each timed as 1 ms by the stepping counter: 20 ms, 3000 rpm. The picture on
// the screen then shows exactly what the frame buffer holds, and no context is left open.
TEST_F(Measure, RevolutionTimesTwentyFramesAndShowsTheLast) {
    unsigned long long qwElapsed = 0;
    EXPECT_DOUBLE_EQ(RunRevolution(hwndMain, 1, &qwElapsed), 3000.0);
    EXPECT_EQ(qwElapsed, 20u);
    EXPECT_EQ(bPhase, 0);
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::DC), 0);
    std::vector<COLORREF> frame = FramePixels();
    EXPECT_NE(std::count(frame.begin(), frame.end(), rgbTool[CRIMSON]), 0);
    POINT pt = {0, 0};
    ClientToScreen(GetDlgItem(hwndMain, IDC_PICTURE), &pt);
    EXPECT_EQ(fixture::screenPixels(pt.x, pt.y, cxPicture, cyPicture), frame);
}

// The pump takes one message per frame: the one whose handling accepts a close request ends
// the revolution, and the message behind it stays in the queue.
TEST_F(Measure, RevolutionStopsAfterThePumpedCloseRequest) {
    nHandled = 0;
    PostMessage(hwndMain, WM_TEST_QUIT, 0, 0);
    PostMessage(hwndMain, WM_TEST_QUIT, 0, 0);
    unsigned long long qwElapsed = 99;
    EXPECT_EQ(RunRevolution(hwndMain, 1, &qwElapsed), 0.0);
    EXPECT_EQ(qwElapsed, 0u);
    EXPECT_EQ(nHandled, 1);
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_TEST_QUIT);
    fixture::pump(hwndMain);
}

TEST_F(Measure, StepsWriteCurrentEveryTimeAverageAndFastestFromTheTenth) {
    HWND hwndAverage = GetDlgItem(hwndMain, IDC_AVERAGE);
    HWND hwndFastest = GetDlgItem(hwndMain, IDC_FASTEST);
    HWND hwndCurrent = GetDlgItem(hwndMain, IDC_CURRENT);
    MeasureStep(hwndMain);
    EXPECT_EQ(TextOf(hwndCurrent), "3000.0");
    EXPECT_EQ(TextOf(hwndAverage), "");
    EXPECT_EQ(TextOf(hwndFastest), "");
    for (int n = 2; n <= 10; ++n)
        MeasureStep(hwndMain);
    EXPECT_EQ(TextOf(hwndAverage), "3000.0");
    EXPECT_EQ(TextOf(hwndFastest), "3000.0");
    EXPECT_EQ(TextOf(hwndCurrent), "3000.0");
}

// The fine clock times the frames with the microsecond clock alone: 20 frames of 37 us are
// 740 us, 81081.08 rpm, while the tick counter, read instead, would count 20 ms.
TEST_F(Measure, FineClockTimesTheFramesInMicroseconds) {
    unsigned long long qwElapsed = 0;
    EXPECT_DOUBLE_EQ(RunRevolution(hwndMain, 1000, &qwElapsed), 60000.0 / 0.74);
    EXPECT_EQ(qwElapsed, 740u);
    qwFakeMicroseconds = 0xFFFFFFF0ull; // a frame across the 32-bit wrap counts its 37 us
    EXPECT_DOUBLE_EQ(RunRevolution(hwndMain, 1000, &qwElapsed), 60000.0 / 0.74);
}

// Steps on the fine clock, as the start-up sets it for --clock=us: the readouts show its
// fractional speeds, and a revolution that it saw take no time reads the cap of 1 us, 60000000
// rpm, in a text no wider than the millisecond clock's widest.
TEST_F(Measure, StepsOnTheFineClockShowItsSpeeds) {
    ResetRunTotals(&rtTotals, 1000.0);
    HWND hwndCurrent = GetDlgItem(hwndMain, IDC_CURRENT);
    for (int n = 1; n <= 10; ++n)
        MeasureStep(hwndMain);
    EXPECT_EQ(TextOf(GetDlgItem(hwndMain, IDC_AVERAGE)), "81081.1");
    EXPECT_EQ(TextOf(hwndCurrent), "81081.1");
    EXPECT_EQ(rtTotals.qwTimedTicks, 7400u);
    qwMicrosecondStep = 0;
    MeasureStep(hwndMain);
    EXPECT_EQ(TextOf(hwndCurrent), "60000k");
    EXPECT_EQ(TextOf(GetDlgItem(hwndMain, IDC_FASTEST)), "60000k");
    EXPECT_EQ(rtTotals.lAtFloor, 1);
}

// The readout's client area in the main window's coordinates: inside its border, at the
// control's place.
TEST_F(Measure, ChildRectInParentIsTheClientAreaWhereTheControlSits) {
    HWND hwndCurrent = GetDlgItem(hwndMain, IDC_CURRENT);
    RECT rc, rcClient, rcWindow;
    GetChildRectInParent(hwndMain, hwndCurrent, &rc);
    GetClientRect(hwndCurrent, &rcClient);
    GetWindowRect(hwndCurrent, &rcWindow);
    POINT ptOrigin = {0, 0};
    ClientToScreen(hwndMain, &ptOrigin);
    EXPECT_EQ(rc.right - rc.left, rcClient.right);
    EXPECT_EQ(rc.bottom - rc.top, rcClient.bottom);
    int nBorder = (rcWindow.right - rcWindow.left - rcClient.right) / 2;
    EXPECT_GT(nBorder, 0);
    EXPECT_EQ(rc.left, rcWindow.left - ptOrigin.x + nBorder);
    EXPECT_EQ(rc.top, rcWindow.top - ptOrigin.y + nBorder);
}

} // namespace
