// SPDX-License-Identifier: MIT
// System colours, metrics and the millisecond tick counter.
#pragma once

#include "winsys_types.h"

inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;

DWORD GetSysColor(int index);
int GetSystemMetrics(int index);
DWORD GetTickCount(); // milliseconds from a monotonic clock, wrapping at 2^32; also the time
                      // of every message
// Microseconds of the same monotonic clock, for timing finer than the tick counter.
unsigned long long PlatformMicroseconds();
// The CPU the X server last ran on, when the connection is a local socket whose other end is
// the server's own process (not a relay, nor a process that only made the listening socket) and
// that process can be read (its /proc entry); -1 otherwise.
int PlatformServerCpu();

// What the connection leads to, as a record of a measurement names it.
struct PLATFORMSERVERINFO {
    char szDisplay[256]; // the display's name as opened
    char szVendor[256];  // the server's vendor string, as the server sent it
    DWORD dwRelease;     // the vendor's release number
    int cxScreen, cyScreen;
    int nDepth; // depth of the visual the windows use
};
// FALSE while no display is open.
BOOL PlatformGetServerInfo(PLATFORMSERVERINFO* pInfo);
