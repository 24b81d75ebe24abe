// SPDX-License-Identifier: MIT
// ABOUTDLG: the modal About box. ShowAboutBox runs it from the template "ABOUT" with the main
// window as owner; AboutDlgProc paints it in the button-face colour, shows the version and
// closes only on "OK".
#include "aboutdlg.h"

#include "torvane.h"
#include "torvane_version.h"

HBRUSH hbrAbout = 0; // the box's background brush while it is open
HWND hwndAbout = 0;  // the box while it is open

static BOOL OnInitDialog(HWND hDlg, WPARAM hwndFocus, WORD wLow, WORD wHigh);
static HBRUSH OnAboutCtlColor(HWND hDlg, WPARAM hdc, WORD hwndChild, WORD nCtlType);
static BOOL OnAboutCommand(HWND hDlg, WPARAM id, WORD hwndCtl, WORD wNotify);
static BOOL OnAboutEndBox(HWND hDlg, WPARAM, WORD, WORD);

BOOL AboutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    WORD wLow = LOWORD(DWORD(lParam)), wHigh = HIWORD(DWORD(lParam));
    switch (msg) {
    case WM_INITDIALOG: return OnInitDialog(hDlg, wParam, wLow, wHigh);
    case WM_CTLCOLOR: return BOOL(OnAboutCtlColor(hDlg, wParam, wLow, wHigh));
    case WM_COMMAND: return OnAboutCommand(hDlg, wParam, wLow, wHigh);
    case WM_PLATFORMENDBOX: return OnAboutEndBox(hDlg, wParam, wLow, wHigh);
    default: return 0;
    }
}

// The version text replaces the template's placeholder before the box is ever visible.
static BOOL OnInitDialog(HWND hDlg, WPARAM, WORD, WORD) {
    hwndAbout = hDlg;
    hbrAbout = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    SetDlgItemText(hDlg, IDC_VERSION, TORVANE_VERSION);
    return 1;
}

// The control type is not examined: background, texts and button alike get button face.
static HBRUSH OnAboutCtlColor(HWND, WPARAM hdc, WORD, WORD) {
    SetBkColor(HDC(hdc), GetSysColor(COLOR_BTNFACE));
    return hbrAbout;
}

// Only "OK" closes the box; every other command, IDCANCEL from Esc and the frame included, is
// swallowed. The brush is zeroed before the box goes, so a late colour request gets no freed one.
static BOOL OnAboutCommand(HWND hDlg, WPARAM id, WORD, WORD) {
    if (id == IDOK) {
        DeleteObject(hbrAbout);
        hbrAbout = 0;
        hwndAbout = 0;
        EndDialog(hDlg, 1);
    }
    return 1;
}

// Asked to end from outside (a termination signal, or its window destroyed by another client):
// as by "OK".
static BOOL OnAboutEndBox(HWND hDlg, WPARAM, WORD, WORD) {
    return OnAboutCommand(hDlg, IDOK, 0, 0);
}

// A box that is open ends as its "OK" ends it (a limit of the run has been reached).
void CloseAboutBox() {
    if (hwndAbout)
        FORWARD_WM_COMMAND(hwndAbout, IDOK, GetDlgItem(hwndAbout, IDOK), BN_CLICKED, SendMessage);
}

void ShowAboutBox(HWND hwndMain) {
    HINSTANCE hInstance = GetWindowWord(hwndMain, GWW_HINSTANCE);
    FARPROC lpfnAbout = MakeProcInstance(AboutDlgProc, hInstance);
    DialogBox(hInstance, "ABOUT", hwndMain, lpfnAbout);
    FreeProcInstance(lpfnAbout);
}
