// SPDX-License-Identifier: MIT
// ABOUTDLG: the About box, as the main module calls it.
#pragma once

#include "winsys.h"

extern HBRUSH hbrAbout;

BOOL AboutDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void ShowAboutBox(HWND hwndMain);
