// SPDX-License-Identifier: MIT
// DRAW, window-system half: the drawing tools, the frame buffer, the revolution's operations
// and the measurement step, bound to GDI and USER. The decisions live in the pure files
// (drawframe.cpp, revolution.cpp, readout.cpp); this file only makes, selects, copies, pumps
// and writes.
#include "torvane.h"

HBITMAP hbmFrame = 0;

// The seven brush-and-pen pairs of rgbTool and nToolPenWidth, made in slot order.
void CreateDrawingTools() {
    for (int n = 0; n < NUM_TOOLS; ++n)
        dtTools.hbr[n] = CreateSolidBrush(rgbTool[n]);
    for (int n = 0; n < NUM_TOOLS; ++n)
        dtTools.hpen[n] = CreatePen(PS_INSIDEFRAME, nToolPenWidth[n], rgbTool[n]);
}

void DeleteDrawingTools() {
    for (int n = 0; n < NUM_TOOLS; ++n)
        DeleteObject(dtTools.hbr[n]);
    for (int n = 0; n < NUM_TOOLS; ++n)
        DeleteObject(dtTools.hpen[n]);
}

// The frame drawer's surface whose entries are the GDI functions themselves.
DrawingSurface GdiSurface(HDC hdc) {
    return {hdc, SelectObject, Rectangle, Ellipse, Pie, MoveTo, LineTo};
}

// The bitmap is made compatible with the picture's own context: one compatible with the
// off-screen context would be monochrome.
void CreateFrameBuffer(HWND hwndPicture) {
    RECT rc;
    GetClientRect(hwndPicture, &rc);
    cxPicture = rc.right;
    cyPicture = rc.bottom;
    HDC hdcPicture = GetDC(hwndPicture);
    HDC hdcMem = CreateCompatibleDC(hdcPicture);
    hbmFrame = CreateCompatibleBitmap(hdcPicture, cxPicture, cyPicture);
    HGDIOBJ hbmOld = SelectObject(hdcMem, hbmFrame);
    RECT rcFill = {0, 0, cxPicture, cyPicture};
    FillRect(hdcMem, &rcFill, dtTools.hbr[BLACK]);
    SelectObject(hdcMem, hbmOld);
    DeleteDC(hdcMem);
    ReleaseDC(hwndPicture, hdcPicture);
}

void DeleteFrameBuffer() {
    DeleteObject(hbmFrame);
}

// The state of one revolution's frame: the contexts live only from the opening of a frame to
// its closing.
struct GdiRevolution {
    HWND hwndMain;
    HDC hdcPicture;
    HDC hdcMem;
    HGDIOBJ hbmOld;
    MSG msg;
};

static void GdiPumpMessage(void* pContext) {
    GdiRevolution* pRev = static_cast<GdiRevolution*>(pContext);
    if (!PeekMessage(&pRev->msg, 0, 0, 0, PM_REMOVE))
        return;
    if (!IsDialogMessage(pRev->hwndMain, &pRev->msg)) {
        TranslateMessage(&pRev->msg);
        DispatchMessage(&pRev->msg);
    }
}

static BOOL GdiIsQuitting(void*) {
    return bQuitting;
}

static void GdiOpenFrame(void* pContext) {
    GdiRevolution* pRev = static_cast<GdiRevolution*>(pContext);
    pRev->hdcPicture = GetDC(GetDlgItem(pRev->hwndMain, IDC_PICTURE));
    pRev->hdcMem = CreateCompatibleDC(pRev->hdcPicture);
    pRev->hbmOld = SelectObject(pRev->hdcMem, hbmFrame);
    // Whatever the program sent before this frame (a readout's text, a paint) is carried out
    // now, outside the timed stretch; after a plain frame nothing waits and nothing is paid.
    GdiFlush();
}

static void GdiCloseFrame(void* pContext) {
    GdiRevolution* pRev = static_cast<GdiRevolution*>(pContext);
    SelectObject(pRev->hdcMem, pRev->hbmOld);
    DeleteDC(pRev->hdcMem);
    ReleaseDC(GetDlgItem(pRev->hwndMain, IDC_PICTURE), pRev->hdcPicture);
}

static DWORD GdiGetTickCount(void*) {
    return GetTickCount();
}

// The microsecond clock's low 32 bits: a frame's difference wraps right, as the counter's does.
static DWORD GdiGetMicroseconds(void*) {
    return DWORD(PlatformMicroseconds());
}

static void GdiDrawFrame(void* pContext, std::int16_t phase, std::int16_t i) {
    DrawingSurface surface = GdiSurface(static_cast<GdiRevolution*>(pContext)->hdcMem);
    DrawMotorFrame(&surface, phase, i);
}

static void GdiCopyFrame(void* pContext) {
    GdiRevolution* pRev = static_cast<GdiRevolution*>(pContext);
    BitBlt(pRev->hdcPicture, 0, 0, cxPicture, cyPicture, pRev->hdcMem, 0, 0, SRCCOPY);
}

// Fills pOps with the revolution's operations on the main window's picture, timed by the clock
// of dwTicksPerMs ticks a millisecond: 1 reads the tick counter, 1000 the microsecond clock.
static void BindRevolutionOps(GdiRevolution* pRev, HWND hwndMain, DWORD dwTicksPerMs,
                              RevolutionOps* pOps) {
    *pRev = GdiRevolution{};
    pRev->hwndMain = hwndMain;
    *pOps = RevolutionOps{pRev,          GdiPumpMessage,
                          GdiIsQuitting, GdiOpenFrame,
                          GdiCloseFrame, dwTicksPerMs == 1 ? GdiGetTickCount : GdiGetMicroseconds,
                          GdiDrawFrame,  GdiCopyFrame};
}

double RunRevolution(HWND hwndMain, DWORD dwTicksPerMs, unsigned long long* pqwElapsed) {
    GdiRevolution rev;
    RevolutionOps ops;
    BindRevolutionOps(&rev, hwndMain, dwTicksPerMs, &ops);
    return TimeRevolutionIn(&ops, double(dwTicksPerMs), pqwElapsed);
}

// The revolution is timed by the run's clock, as the start-up set it in the run's totals. One
// during which the process was stopped and continued has the stop inside its timed stretches:
// it is dropped as a revolution cut short is, and changes nothing.
void MeasureStep(HWND hwndMain) {
    UINT nResumed = PlatformResumeCount();
    HWND hwndPicture = GetDlgItem(hwndMain, IDC_PICTURE);
    UINT nUnobscured = PlatformUnobscuredSince(hwndPicture);
    unsigned long long qwElapsed;
    double dSpeed = RunRevolution(hwndMain, DWORD(rtTotals.dTicksPerMs), &qwElapsed);
    if (PlatformResumeCount() != nResumed)
        return;
    // The run's limit was reached while this revolution ran: the run has ended, and what comes
    // after its end is not counted, so the end line reads what the last tick line read.
    if (bClosing)
        return;
    ReadoutUpdate update;
    UpdateReadoutStats(&rsStats, dSpeed, bQuitting, &update);
    if (bQuitting)
        return; // the window may be gone: nothing more is counted or shown
    // A picture partly covered or off the screen shows less than is drawn, and the server may
    // leave out what it does not show: such a revolution is not one of the screen's whole work.
    BOOL bSeenWhole = nUnobscured != 0 && PlatformUnobscuredSince(hwndPicture) == nUnobscured;
    CountRevolution(&rtTotals, qwElapsed, bSeenWhole);
    for (int n = 0; n < update.nTexts; ++n) {
        SetWindowText(GetDlgItem(hwndMain, update.text[n].idControl), update.text[n].szText);
        NoteReadout(&rtTotals, update.text[n].idControl, update.text[n].szText);
    }
    RecordStep(hwndMain);
}
