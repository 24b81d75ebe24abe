// SPDX-License-Identifier: MIT
// The layer's report of X errors: a fault that repeats on every frame is written as a few lines
// with its count, never once per occurrence; the errors of requests that may fail harmlessly are
// dropped, however many wait for their answer.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "x11/display.h"
#include "x11/draw_driver.h"
#include "x11/window_driver.h"

#include <cstdio>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <X11/Xlibint.h> // _XSend, last: its macros would rename parts of the headers above

namespace {

// What the layer writes on standard error while `fn` runs (and the server answers).
template <typename Fn> std::vector<std::string> stderrLinesOf(Fn fn) {
    std::string path = testing::TempDir() + "torvane-x11-errors.txt";
    std::fflush(stderr);
    int saved = dup(2);
    FILE* file = std::fopen(path.c_str(), "w");
    dup2(fileno(file), 2);
    fn();
    XSync(x11::display(), False);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(file);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::remove(path.c_str());
    return lines;
}

TEST(X11Errors, ARepeatedErrorIsReportedOnceAndThenCounted) {
    const unsigned long kNoSuchPixmap = 0x3ABCDE; // in no client's range of ids
    std::vector<std::string> lines = stderrLinesOf([&] {
        for (int i = 0; i < 1000; ++i)
            x11::draw::freePixmap(kNoSuchPixmap);
    });
    ASSERT_EQ(lines.size(), 4u) << (lines.empty() ? "" : lines[0]);
    EXPECT_NE(lines[0].find("BadPixmap"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("0x3abcde"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("10 times"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("100 times"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("1000 times"), std::string::npos) << lines[3];

    // Another kind of error is a new report of its own.
    lines = stderrLinesOf([] { XDestroyWindow(x11::display(), 0x3ABCDF); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("BadWindow"), std::string::npos) << lines[0];
}

// Focus requests whose errors are expected, sent in a burst before the server has answered
// any of them (keys typed ahead move the focus many times in one pump): however many there
// are, none of their errors is reported, and an error nobody expected still is.
TEST(X11Errors, EveryExpectedErrorOfABurstIsDropped) {
    const x11::Id kGoneWindow = 0x3ABCE0;
    for (int burst : {1, 8, 9, 64}) {
        SCOPED_TRACE(std::to_string(burst) + " requests");
        std::vector<std::string> lines = stderrLinesOf([&] {
            for (int i = 0; i < burst; ++i)
                x11::window::focusWindow(kGoneWindow);
        });
        EXPECT_TRUE(lines.empty()) << lines.size() << " lines, the first: " << lines[0];
    }
    // An expected error that never came (the request succeeded) hides no later one.
    std::vector<std::string> lines = stderrLinesOf([] {
        x11::window::focusWindow(x11::window::rootWindow());
        XFreeColormap(x11::display(), 0x3ABCE1);
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("BadColor"), std::string::npos) << lines[0];
}

// The frame's drawing requests are written into the connection by the layer itself, not by
// Xlib: Xlib still counts them in its sequence numbers, and their errors reach the same report,
// in the order the requests were made, before and after requests of Xlib's own.
TEST(X11Errors, RequestsWrittenByTheLayerAreCountedAndTheirErrorsReported) {
    Display* dpy = x11::display();
    const unsigned long kNoSuchPixmap = 0x3ABCE0, kNoSuchWindow = 0x3ABCE1;
    x11::Id gc = x11::draw::createGc(x11::Id(x11::rootWindow()));
    ASSERT_NE(gc, 0u);
    unsigned long before = 0, after = 0;
    std::vector<std::string> lines = stderrLinesOf([&] {
        XMapWindow(dpy, kNoSuchWindow); // Xlib's, before
        before = XNextRequest(dpy);
        const x11::Box box{0, 0, 4, 4};
        x11::draw::fillRectangles(kNoSuchPixmap, gc, &box, 1); // the layer's: PolyFillRectangle
        x11::draw::sync();                                     // and its GetInputFocus
        after = XNextRequest(dpy);
        XUnmapWindow(dpy, kNoSuchWindow); // Xlib's, after
    });
    x11::draw::freeGc(gc);
    EXPECT_EQ(after, before + 2);
    ASSERT_EQ(lines.size(), 3u) << (lines.empty() ? "" : lines[0]);
    EXPECT_NE(lines[0].find("request 8.0"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("BadDrawable"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("request 70.0"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("0x3abce0"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("request 10.0"), std::string::npos) << lines[2];
}

// A GC's pending change is sent before a request of the layer's that uses it; sending it reads
// what the server has sent, and an error found there runs the error handler. Xlib expects its
// display locked around that: were it not, the handler would leave the display locked behind
// it, and the next hand-over of the socket would wait for that lock for ever (the alarm ends
// the test instead).
TEST(X11Errors, AnErrorReadWhileAGcChangeIsSentLeavesTheDisplayUsable) {
    Display* dpy = x11::display();
    x11::Id gc = x11::draw::createGc(x11::Id(x11::rootWindow()));
    ASSERT_NE(gc, 0u);
    const x11::Box box{0, 0, 1, 1};
    x11::Id pixmap = x11::draw::createPixmap(1, 1, x11::draw::screenDepth());
    std::vector<std::string> lines = stderrLinesOf([&] {
        x11::draw::fillRectangles(pixmap, gc, &box, 1); // the layer holds the socket now
        XUnmapSubwindows(dpy, 0x3ABCE2);                // an error on its way
        // Written out without reading, unlike XFlush, which may read the error before the poll
        // below could see it.
        LockDisplay(dpy);
        _XSend(dpy, nullptr, 0);
        UnlockDisplay(dpy);
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        ASSERT_EQ(poll(&fd, 1, 5000), 1) << "the server did not answer";
        alarm(30);
        x11::draw::setForeground(gc, 1); // a change Xlib keeps until the GC is used
        x11::draw::fillRectangles(pixmap, gc, &box, 1);
        x11::draw::sync();
        x11::draw::fillRectangles(pixmap, gc, &box, 1);
        x11::draw::sync();
        alarm(0);
    });
    x11::draw::freePixmap(pixmap);
    x11::draw::freeGc(gc);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("request 11.0"), std::string::npos) << lines[0];
}

// The layer's round trips are answers Xlib has not read itself. Xlib makes a round trip of its
// own once it counts some 61,000 requests without an answer; every request here is answered
// by the layer's round trip right after it, so Xlib never needs to make one: the requests sent
// are exactly the ones made.
TEST(X11Errors, LayerRoundTripsLeaveXlibNoRoundTripOfItsOwn) {
    Display* dpy = x11::display();
    x11::Id pixmap = x11::draw::createPixmap(1, 1, x11::draw::screenDepth());
    x11::Id gc = x11::draw::createGc(pixmap);
    ASSERT_NE(gc, 0u);
    const x11::Box box{0, 0, 1, 1};
    x11::draw::sync();
    unsigned long before = XNextRequest(dpy);
    constexpr unsigned long kRounds = 25000; // 75,000 requests
    for (unsigned long i = 0; i < kRounds; ++i) {
        XNoOp(dpy); // Xlib's, which takes the socket back and counts
        x11::draw::fillRectangles(pixmap, gc, &box, 1);
        x11::draw::sync();
    }
    EXPECT_EQ(XNextRequest(dpy) - before, 3 * kRounds);
    x11::draw::freeGc(gc);
    x11::draw::freePixmap(pixmap);
}

// The layer's round trip reads what the server sent before its answer into xcb's queue, not
// Xlib's. After readWaiting the next look finds it: here the notices of a window just mapped,
// every time (a look at Xlib's queue alone would find them one time in eight).
TEST(X11Errors, EventsReadByALayerRoundTripAreFoundAfterReadWaiting) {
    x11::Id window = x11::window::createWindow(0, 0, 0, 40, 30);
    ASSERT_NE(window, 0u);
    for (int round = 0; round < 4; ++round) {
        x11::window::Event ev;
        while (x11::window::nextEvent(&ev)) { // nothing left over from the round before
        }
        x11::window::mapWindow(window);
        x11::draw::sync(); // the layer's round trip: the map's notices come before its answer
        x11::window::readWaiting();
        bool mapped = false;
        ASSERT_TRUE(x11::window::nextEvent(&ev)) << "round " << round;
        do
            mapped |= ev.kind == x11::window::EventKind::Mapped && ev.window == window;
        while (x11::window::nextEvent(&ev));
        EXPECT_TRUE(mapped) << "round " << round;
        x11::window::unmapWindow(window);
        x11::draw::sync();
    }
    x11::window::destroyWindow(window);
    x11::draw::sync();
}

} // namespace
