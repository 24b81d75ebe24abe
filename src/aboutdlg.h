// SPDX-License-Identifier: MIT
// ABOUTDLG: the About box, as the main module calls it.
#pragma once

#include "winsys.h"

extern HBRUSH hbrAbout;
extern HWND hwndAbout; // the About box while it is open, 0 otherwise

BOOL AboutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void ShowAboutBox(HWND hwndMain);
void CloseAboutBox(); // ends an open About box as its "OK" does; nothing when none is open
