// SPDX-License-Identifier: MIT
// Hooks for tests only: live object counts, and replacing the tick counter and the colours.
// A program never calls these.
#pragma once

#include "winsys_types.h"

enum class GdiKind { Brush, Pen, Bitmap, Font, DC };

int GdiLiveObjects(GdiKind kind); // objects of that kind alive now, stock objects excluded
int UserLiveWindows();            // windows alive now

// Replaces the source of GetTickCount; nullptr restores the monotonic clock.
void PlatformSetTickSource(DWORD (*source)());
// Replaces one system colour; PlatformResetSysColors restores the standard scheme.
void PlatformSetSysColor(int index, COLORREF color);
void PlatformResetSysColors();
// Replaces the thin-border metric (SM_CXBORDER, SM_CYBORDER); 0 restores the real one.
void PlatformSetBorderMetric(int pixels);
