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
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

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

} // namespace
