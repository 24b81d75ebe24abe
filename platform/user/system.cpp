// SPDX-License-Identifier: MIT
// System values of the window half: the colour scheme (GetSysColor), metrics
// (GetSystemMetrics), the one monotonic clock (GetTickCount in milliseconds, which also dates
// every message, and PlatformMicroseconds), the X server's CPU, and the test hooks that replace
// them.
#include "winsys_system.h"
#include "winsys_testing.h"
#include "x11/draw_driver.h"
#include "x11/server.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kColorCount = COLOR_BTNHIGHLIGHT + 1;

// The standard colour scheme, by COLOR_ index.
constexpr std::array<COLORREF, kColorCount> kStandardColors = {
    RGB(192, 192, 192), // scrollbar
    RGB(192, 192, 192), // background (desktop)
    RGB(0, 0, 128),     // active caption
    RGB(255, 255, 255), // inactive caption
    RGB(255, 255, 255), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(255, 255, 255), // app workspace
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlight text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // gray text
    RGB(0, 0, 0),       // button text
    RGB(0, 0, 0),       // inactive caption text
    RGB(255, 255, 255), // button highlight
};

std::array<COLORREF, kColorCount> g_colors = kStandardColors;
DWORD (*g_tickSource)() = nullptr;
unsigned long long (*g_microsecondSource)() = nullptr;
int g_borderOverride = 0;

std::uint64_t monotonicMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000u + std::uint64_t(ts.tv_nsec) / 1000u;
}

// The /proc entry of the server's process, opened once and read again from its start for each
// sample; -1 when there is none to read (a remote server, a relay or a launcher at the other end
// of the socket, a peer the kernel does not name).
int g_serverStat = -2; // -2: not looked for yet

int serverStatFile() {
    if (g_serverStat != -2)
        return g_serverStat;
    g_serverStat = -1;
    int pid = x11::serverPid();
    if (pid > 0) {
        char path[32];
        std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
        g_serverStat = open(path, O_RDONLY | O_CLOEXEC);
    }
    return g_serverStat;
}

// Field 39 of a stat line (the CPU the process last ran on). The fields are counted after the
// command name's closing parenthesis, since the name itself may hold spaces and parentheses.
int processorOfStat(const char* line) {
    const char* p = std::strrchr(line, ')');
    if (!p)
        return -1;
    for (int field = 2; field < 39; ++field) { // p is at the end of field `field`
        p = std::strchr(p + 1, ' ');
        if (!p)
            return -1;
    }
    char* end = nullptr;
    long cpu = std::strtol(p + 1, &end, 10);
    return end != p + 1 && cpu >= 0 ? int(cpu) : -1;
}

// Thin borders are one pixel at 96 dpi and grow with the screen's resolution, so that lines
// drawn one border wide stay visible on dense screens.
int borderPixels() {
    if (g_borderOverride > 0)
        return g_borderOverride;
    int scale = int(std::lround(x11::draw::screenDpi() / 96.0));
    return scale < 1 ? 1 : scale;
}

} // namespace

DWORD GetSysColor(int index) {
    return index >= 0 && index < kColorCount ? g_colors[size_t(index)] : 0;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return x11::draw::screenWidth();
    case SM_CYSCREEN: return x11::draw::screenHeight();
    case SM_CXBORDER:
    case SM_CYBORDER: return borderPixels();
    case SM_CYCAPTION: return 20 * borderPixels();
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
    }
}

DWORD GetTickCount() {
    // Unsigned arithmetic wraps at 2^32 milliseconds (about 49.7 days), as the counter should.
    return g_tickSource ? g_tickSource() : DWORD(monotonicMicroseconds() / 1000u);
}

unsigned long long PlatformMicroseconds() {
    return g_microsecondSource ? g_microsecondSource() : monotonicMicroseconds();
}

BOOL PlatformGetServerInfo(PLATFORMSERVERINFO* pInfo) {
    x11::ServerIdentity id{};
    if (!pInfo || !x11::serverIdentity(&id))
        return FALSE;
    std::snprintf(pInfo->szDisplay, sizeof pInfo->szDisplay, "%s", id.display ? id.display : "");
    std::snprintf(pInfo->szVendor, sizeof pInfo->szVendor, "%s", id.vendor ? id.vendor : "");
    pInfo->dwRelease = id.release;
    pInfo->cxScreen = x11::draw::screenWidth();
    pInfo->cyScreen = x11::draw::screenHeight();
    pInfo->nDepth = x11::draw::screenDepth();
    return TRUE;
}

int PlatformServerCpu() {
    int fd = serverStatFile();
    if (fd < 0)
        return -1;
    char line[1024];
    ssize_t n = pread(fd, line, sizeof line - 1, 0);
    if (n <= 0)
        return -1; // the server has gone: its entry reads empty
    line[n] = '\0';
    return processorOfStat(line);
}

void TestingSetTickSource(DWORD (*source)()) {
    g_tickSource = source;
}

void TestingSetMicrosecondSource(unsigned long long (*source)()) {
    g_microsecondSource = source;
}

void TestingSetSysColor(int index, COLORREF color) {
    if (index >= 0 && index < kColorCount)
        g_colors[size_t(index)] = color & 0xFFFFFF;
}

void TestingResetSysColors() {
    g_colors = kStandardColors;
}

void TestingSetBorderMetric(int pixels) {
    g_borderOverride = pixels > 0 ? pixels : 0;
}
