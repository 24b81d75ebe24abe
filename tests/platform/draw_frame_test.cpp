// SPDX-License-Identifier: MIT
// The motor frame and the bevel frames drawn for real, into a bitmap on the test's X server:
// the tools' colours, decisive pixels of frames at 160 x 170 (fin rows, the cylinder head and
// block outline beside the bore, piston and ring band, the charge's colour by phase), and a
// bevel frame's pixels with the border unit and shadow colour taken from the system.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "gdi_canvas.h"
#include "torvane.h"

#include <string>

using testgdi::Canvas;

namespace {

class DrawOnServer : public testing::Test {
  protected:
    void SetUp() override {
        nBrushes = TestingLiveObjects(TestingObjectKind::Brush);
        nPens = TestingLiveObjects(TestingObjectKind::Pen);
        CreateDrawingTools();
    }
    void TearDown() override {
        DeleteDrawingTools();
        EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Brush), nBrushes);
        EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Pen), nPens);
    }
    void Draw(Canvas& canvas, int phase, int i) {
        cxPicture = std::int16_t(canvas.width());
        cyPicture = std::int16_t(canvas.height());
        DrawingSurface surface = GdiSurface(canvas.dc());
        DrawMotorFrame(&surface, std::int16_t(phase), std::int16_t(i));
    }
    int nBrushes = 0, nPens = 0;
};

TEST_F(DrawOnServer, ToolsAreSevenBrushesAndPensOfTheSlotColours) {
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Brush), nBrushes + NUM_TOOLS);
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Pen), nPens + NUM_TOOLS);
    Canvas canvas(4 * NUM_TOOLS, 4, RGB(1, 2, 3));
    HGDIOBJ hbrOld = SelectObject(canvas.dc(), dtTools.hbr[0]);
    HGDIOBJ hpenOld = SelectObject(canvas.dc(), dtTools.hpen[0]);
    for (int n = 0; n < NUM_TOOLS; ++n) {
        SelectObject(canvas.dc(), dtTools.hbr[n]);
        SelectObject(canvas.dc(), dtTools.hpen[n]);
        Rectangle(canvas.dc(), 4 * n, 0, 4 * n + 4, 4);
    }
    SelectObject(canvas.dc(), hbrOld);
    SelectObject(canvas.dc(), hpenOld);
    std::vector<COLORREF> px = canvas.read();
    for (int n = 0; n < NUM_TOOLS; ++n) {
        EXPECT_EQ(px[size_t(4 * n)], rgbTool[n]) << "outline of slot " << n;
        EXPECT_EQ(px[size_t(canvas.width() + 4 * n + 1)], rgbTool[n]) << "fill of slot " << n;
    }
}

TEST_F(DrawOnServer, FrameZeroAt160x170) {
    Canvas canvas(160, 170, RGB(0, 0, 0));
    HGDIOBJ hbrBefore = SelectObject(canvas.dc(), dtTools.hbr[GREEN]);
    HGDIOBJ hpenBefore = SelectObject(canvas.dc(), dtTools.hpen[GREEN]);
    Draw(canvas, 0, 0);
    // The context has its earlier brush and pen again.
    EXPECT_EQ(SelectObject(canvas.dc(), hbrBefore), dtTools.hbr[GREEN]);
    EXPECT_EQ(SelectObject(canvas.dc(), hpenBefore), dtTools.hpen[GREEN]);

    std::vector<COLORREF> px = canvas.read();
    auto at = [&px](int x, int y) { return px[size_t(y * 160 + x)]; };
    const COLORREF black = rgbTool[BLACK], crimson = rgbTool[CRIMSON];
    struct {
        int x, y;
        COLORREF rgb;
        const char* what;
    } pixels[] = {
        {56, 49, black, "above fin 1"},
        {56, 50, crimson, "fin 1 top row"},
        {56, 53, crimson, "fin 1 last row"},
        {56, 54, black, "below fin 1"},
        {56, 58, black, "above fin 2"},
        {56, 61, crimson, "fin 2 last row"},
        {56, 62, black, "below fin 2"},
        {56, 71, crimson, "fin 3 last row"},
        {56, 72, black, "below fin 3"},
        {54, 51, black, "left of the fins"},
        {55, 51, crimson, "fin left edge"},
        {102, 51, crimson, "fin right edge"},
        {103, 51, black, "right of fins"},
        {68, 39, crimson, "cylinder head"},
        {68, 40, crimson, "cylinder head"},
        {68, 41, black, "block fill under the head"},
        {66, 80, crimson, "block outline"},
        {67, 80, black, "bore left edge"},
        {90, 80, black, "bore right edge"},
        {92, 80, crimson, "block outline"},
        {70, 41, rgbTool[SILVER], "piston top"},
        {70, 42, rgbTool[BLUE], "ring band"},
        {70, 43, rgbTool[BLUE], "ring band"},
        {70, 44, rgbTool[SILVER], "below the ring band"},
        {79, 118, rgbTool[SILVER], "hub"},
        {0, 0, black, "corner"},
        {159, 169, black, "corner"},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(at(p.x, p.y), p.rgb) << p.what << " at " << p.x << "," << p.y;
}

// At bottom dead centre the charge shows above the piston: RED in phase 0, AQUA otherwise.
TEST_F(DrawOnServer, ChargeColourFollowsThePhase) {
    Canvas canvas(160, 170, RGB(0, 0, 0));
    for (int phase : {0, 1, 0}) {
        Draw(canvas, phase, 10);
        std::vector<COLORREF> px = canvas.read();
        COLORREF rgb = phase == 0 ? rgbTool[RED] : rgbTool[AQUA];
        EXPECT_EQ(px[size_t(60 * 160 + 72)], rgb) << "phase " << phase;
        EXPECT_EQ(px[size_t(42 * 160 + 69)], rgb) << "charge top-left, phase " << phase;
        EXPECT_EQ(px[size_t(42 * 160 + 68)], rgbTool[BLACK]) << "bore beside the charge";
    }
}

// The bevel binding: border unit and shadow colour read from the system, one brush at a time
// and none left over.
TEST_F(DrawOnServer, BevelUsesSystemBorderAndShadow) {
    const COLORREF shadow = RGB(10, 20, 30), white = RGB(255, 255, 255), back = RGB(0, 0, 0);
    TestingSetBorderMetric(2);
    TestingSetSysColor(COLOR_BTNSHADOW, shadow);
    Canvas canvas(60, 50, back);
    RECT rc = {20, 10, 40, 26};
    int nBefore = TestingLiveObjects(TestingObjectKind::Brush);
    DrawBevel(canvas.dc(), &rc, 0, 1, 0);
    EXPECT_EQ(TestingLiveObjects(TestingObjectKind::Brush), nBefore);
    TestingSetBorderMetric(0);
    TestingResetSysColors();
    EXPECT_EQ(rc.left, 20);
    EXPECT_EQ(rc.bottom, 26);
    std::vector<COLORREF> px = canvas.read();
    auto at = [&px](int x, int y) { return px[size_t(y * 60 + x)]; };
    EXPECT_EQ(at(18, 8), shadow);  // top band, two rows from the left corner
    EXPECT_EQ(at(41, 9), shadow);  // top band reaches the top-right corner
    EXPECT_EQ(at(18, 27), shadow); // left band covers the bottom-left corner
    EXPECT_EQ(at(40, 10), white);  // right band just below the top band
    EXPECT_EQ(at(41, 27), white);  // bottom-right corner dark (white when sunken)
    EXPECT_EQ(at(17, 8), back);
    EXPECT_EQ(at(42, 28), back);
    EXPECT_EQ(at(20, 10), back); // inside the frame untouched
}

} // namespace
