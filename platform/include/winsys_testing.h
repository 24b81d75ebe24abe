// SPDX-License-Identifier: MIT
// Hooks for tests only: live object counts, and replacing the tick counter and the colours.
// A program never calls these.
#pragma once

#include "winsys_types.h"

enum class TestingObjectKind { Brush, Pen, Bitmap, Font, DC };

// Objects of that kind alive now, stock objects excluded.
int TestingLiveObjects(TestingObjectKind kind);
int TestingLiveWindows(); // windows alive now

// Replaces the source of GetTickCount; nullptr restores the monotonic clock.
void TestingSetTickSource(DWORD (*source)());
// Replaces the source of PlatformMicroseconds, on its own; nullptr restores the monotonic clock.
void TestingSetMicrosecondSource(unsigned long long (*source)());
// Replaces one system colour; TestingResetSysColors restores the standard scheme.
void TestingSetSysColor(int index, COLORREF color);
void TestingResetSysColors();
// Replaces the thin-border metric (SM_CXBORDER, SM_CYBORDER); 0 restores the real one.
void TestingSetBorderMetric(int pixels);
