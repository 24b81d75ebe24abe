// SPDX-License-Identifier: MIT
// MAIN: the program's frame and its program-wide flags. WinMain registers the class "Torvane",
// builds the main window from its template and runs the idle-driven main loop; MainWndProc hands
// each message it handles to a handler of its own and everything else to the default dialog
// handling; PaintPanel draws the panel's bevel frames on every paint. The start-up code that
// calls WinMain is in start.cpp.
//
// Start reading at WinMain, then MainWndProc.
#include "aboutdlg.h"
#include "torvane.h"

#include <cstdio>

std::int16_t bQuitting = 0;   // set by the close handling, read by the measurement
std::int16_t bFrameReady = 0; // the frame buffer has been made
HBRUSH hbrPanel = 0;          // button-face brush of the panel, its labels and buttons

static BOOL OnCreate(HWND hwnd, LPARAM lpCreateStruct);
static void OnShowWindow(HWND hwnd, WPARAM fShow, WORD wStatus);
static HBRUSH OnCtlColor(HWND hwnd, HDC hdc, HWND hwndChild, WORD nCtlType);
static void OnCommand(HWND hwnd, WPARAM id, HWND hwndCtl, WORD wNotify);
static void OnClose(HWND hwnd);
static void OnDestroy(HWND hwnd);
static void OnTimer(HWND hwnd, WPARAM idTimer);
static void PaintPanel(HWND hwnd);

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: OnCreate(hwnd, lParam); return 0;
    case WM_DESTROY: OnDestroy(hwnd); return 0;
    case WM_PAINT: PaintPanel(hwnd); return 0;
    case WM_CLOSE: OnClose(hwnd); return 0;
    case WM_SHOWWINDOW: OnShowWindow(hwnd, wParam, LOWORD(DWORD(lParam))); return 0;
    case WM_CTLCOLOR:
        return OnCtlColor(hwnd, HDC(wParam), HWND(LOWORD(DWORD(lParam))), HIWORD(DWORD(lParam)));
    case WM_COMMAND:
        OnCommand(hwnd, wParam, HWND(LOWORD(DWORD(lParam))), HIWORD(DWORD(lParam)));
        return 0;
    case WM_TIMER: OnTimer(hwnd, wParam); return 0;
    default: return DefDlgProc(hwnd, msg, wParam, lParam);
    }
}

// The creation record is not read; there is no failure path.
static BOOL OnCreate(HWND, LPARAM) {
    hbrPanel = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    CreateDrawingTools();
    bFrameReady = 0;
    bQuitting = 0;
    return 1;
}

// The frame buffer is made at the first show only; every show and hide then gets the default
// handling.
static void OnShowWindow(HWND hwnd, WPARAM fShow, WORD wStatus) {
    if (!bFrameReady) {
        CreateFrameBuffer(GetDlgItem(hwnd, IDC_PICTURE));
        bFrameReady = 1;
    }
    DefDlgProc(hwnd, WM_SHOWWINDOW, fShow, MAKELONG(wStatus, 0));
}

// Readouts are white boxes; everything else, the panel itself included, is button face.
static HBRUSH OnCtlColor(HWND, HDC hdc, HWND, WORD nCtlType) {
    if (nCtlType == CTLCOLOR_EDIT) {
        SetBkColor(hdc, RGB(255, 255, 255));
        return HBRUSH(GetStockObject(WHITE_BRUSH));
    }
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    return hbrPanel;
}

static void OnCommand(HWND hwnd, WPARAM id, HWND hwndCtl, WORD wNotify) {
    switch (id) {
    case IDC_ABOUT: ShowAboutBox(hwnd); break;
    case IDC_EXIT: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
    default: FORWARD_WM_COMMAND(hwnd, id, hwndCtl, wNotify, DefDlgProc); break;
    }
}

// The flag comes first, so that a revolution in progress stops before it touches anything that
// the destruction below deletes.
static void OnClose(HWND hwnd) {
    bQuitting = 1;
    DestroyWindow(hwnd);
}

// Frame buffer, drawing tools, panel brush, in that order; the quit message is posted last.
static void OnDestroy(HWND) {
    DeleteFrameBuffer();
    DeleteDrawingTools();
    DeleteObject(hbrPanel);
    PostQuitMessage(0);
}

// The record's timer: a tick line or the end of a timed run is due, also while the About box
// holds the measurement.
static void OnTimer(HWND hwnd, WPARAM idTimer) {
    if (idTimer == IDT_RECORD)
        RecordTimer(hwnd);
}

// The five frames, drawn whole on every paint: the raised edge of the client area, the sunken
// well of the picture and one around each readout.
static void PaintPanel(HWND hwnd) {
    static const int idWell[] = {IDC_PICTURE, IDC_FASTEST, IDC_AVERAGE, IDC_CURRENT};
    PAINTSTRUCT ps;
    RECT r;

    HDC hdc = BeginPaint(hwnd, &ps);
    GetClientRect(hwnd, &r);
    DrawBevel(hdc, &r, 1, 2, 1);
    for (int id : idWell) {
        GetChildRectInParent(hwnd, GetDlgItem(hwnd, id), &r);
        DrawBevel(hdc, &r, 0, id == IDC_PICTURE ? 2 : 1, 0);
    }
    EndPaint(hwnd, &ps);
}

// The record of the main window's class, as the first instance registers it.
void FillMainClass(WNDCLASS* pwc, HINSTANCE hInstance) {
    pwc->style = CS_VREDRAW | CS_HREDRAW;
    pwc->lpfnWndProc = MainWndProc;
    pwc->cbClsExtra = 0;
    pwc->cbWndExtra = DLGWINDOWEXTRA;
    pwc->hInstance = hInstance;
    pwc->hIcon = LoadIcon(hInstance, "Torvane");
    pwc->hCursor = LoadCursor(0, IDC_ARROW);
    pwc->hbrBackground = HBRUSH(COLOR_HIGHLIGHTTEXT + 1); // never shows: the dialog erases
    pwc->lpszMenuName = nullptr;
    pwc->lpszClassName = "Torvane";
}

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char*, int nCmdShow) {
    MSG msg;

    if (!hPrevInstance) {
        WNDCLASS wc;
        FillMainClass(&wc, hInstance);
        RegisterClass(&wc);
    }
    HWND hwndMain = CreateDialog(hInstance, "Torvane", 0, nullptr);
    if (!hwndMain) {
        // Without a window no close request could ever come: say so instead of measuring blind.
        std::fprintf(stderr, "torvane: the main window cannot be made\n");
        return 1;
    }
    PlatformCloseOnSignals(hwndMain); // Ctrl+C and SIGTERM close the window like its frame does
    ShowWindow(hwndMain, nCmdShow);
    StartRecording(hwndMain); // the limits hold from here, whatever window is open

    for (;;) {
        if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (IsDialogMessage(hwndMain, &msg))
                continue;
            if (msg.message == WM_QUIT)
                return msg.wParam;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else if (!bQuitting) {
            MeasureStep(hwndMain);
        }
    }
}
