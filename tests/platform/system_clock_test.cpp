// SPDX-License-Identifier: MIT
// The one clock and the server's CPU: message times come from the tick counter (and so follow a
// replaced one), the microsecond clock and the tick counter read the same time, the CPU the
// layer reports for the X server is the one the server was made to run on, and the server is
// known as the process that holds the other end of the connection.
#include <gtest/gtest.h>

#include "display_env.h"
#include "winsys.h"
#include "winsys_testing.h"
#include "x11/server.h"
#include "xvfb.h"

#include <X11/Xlib.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

DWORD g_fakeTicks = 0;

TEST(SystemClock, MessagesAreDatedByTheTickCounter) {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    }
    TestingSetTickSource([] { return g_fakeTicks; });
    for (DWORD ticks : {123456u, 0xFFFFFFF0u}) {
        g_fakeTicks = ticks;
        ASSERT_TRUE(PostMessage(0, WM_USER + 1, 0, 0));
        g_fakeTicks = 7; // a message keeps the time it was posted at
        ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, UINT(WM_USER + 1));
        EXPECT_EQ(msg.time, ticks);
    }
    TestingSetTickSource(nullptr);
}

TEST(SystemClock, MicrosecondsAndTicksAreOneClock) {
    for (int n = 0; n < 100; ++n) {
        DWORD before = GetTickCount();
        unsigned long long us = PlatformMicroseconds();
        DWORD after = GetTickCount();
        DWORD ms = DWORD(us / 1000);
        EXPECT_LE(DWORD(ms - before), DWORD(after - before)) << n;
    }
}

// The private server is pinned to one CPU, then to another; after a round trip it has run
// there, and that is the CPU the layer reads for it.
TEST(SystemClock, ServerCpuFollowsTheServer) {
    pid_t server = testsupport::server().pid();
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            cpus.push_back(cpu);
    cpu_set_t serverWas;
    ASSERT_EQ(sched_getaffinity(server, sizeof serverWas, &serverWas), 0);
    for (int cpu : cpus) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ASSERT_EQ(sched_setaffinity(server, sizeof one, &one), 0);
        HDC hdc = GetDC(0);
        for (int n = 0; n < 3; ++n) {
            SetBkColor(hdc, RGB(n, 0, 0));
            GetPixel(hdc, 0, 0); // a round trip: the server has run since it was pinned
        }
        ReleaseDC(0, hdc);
        EXPECT_EQ(PlatformServerCpu(), cpu);
    }
    sched_setaffinity(server, sizeof serverWas, &serverWas);
}

// The server holds the other end of a connection to it; it holds none of a socket pair of
// ours, whose other end this process holds.
TEST(SystemClock, TheServerHoldsTheOtherEndOfItsConnection) {
    Display* dpy = XOpenDisplay(testsupport::displayName().c_str());
    ASSERT_NE(dpy, nullptr);
    int server = int(testsupport::server().pid());
    int held = x11::holdsOtherEnd(server, ConnectionNumber(dpy));
    if (held < 0) {
        XCloseDisplay(dpy);
        GTEST_SKIP() << "this kernel does not tell a Unix socket's other end (no unix_diag)";
    }
    EXPECT_EQ(held, 1);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(x11::holdsOtherEnd(server, pair[0]), 0);
    EXPECT_EQ(x11::holdsOtherEnd(int(getpid()), pair[0]), 1);
    close(pair[0]);
    close(pair[1]);
    XCloseDisplay(dpy);
}

} // namespace
