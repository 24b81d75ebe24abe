// SPDX-License-Identifier: MIT
// The x11 half's ids of client-side objects run out without losing anything: a GC made when no
// id is left is freed on the server at once, and the ids freed give room again.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "watch.h"
#include "x11/display.h"
#include "x11/draw_driver.h"

#include <vector>

namespace {

int serverGcs(Window ours) {
    auto counts = testsupport::clientResources(x11::display(), ours);
    auto it = counts.find("GC");
    return it == counts.end() ? 0 : it->second;
}

TEST(X11Ids, GcsBeyondTheLastIdAreRefusedAndFreed) {
    Window ours = XCreateSimpleWindow(x11::display(), x11::rootWindow(), 0, 0, 1, 1, 0, 0, 0);
    x11::Id pixmap = x11::draw::createPixmap(1, 1, x11::draw::screenDepth());
    ASSERT_NE(pixmap, 0u);
    const int before = serverGcs(ours);
    std::vector<x11::Id> made;
    for (int i = 0; i < 1000; ++i) {
        x11::Id gc = x11::draw::createGc(pixmap);
        if (!gc)
            break;
        made.push_back(gc);
    }
    ASSERT_FALSE(made.empty());
    ASSERT_LT(made.size(), 1000u) << "the ids never ran out";
    EXPECT_EQ(serverGcs(ours), before + int(made.size()));

    // Full: each further GC is refused, and none stays on the server.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(x11::draw::createGc(pixmap), 0u);
    EXPECT_EQ(serverGcs(ours), before + int(made.size()));

    // A freed id makes room for one more, under an id of its own.
    x11::Id freed = made.back();
    made.pop_back();
    x11::draw::freeGc(freed);
    x11::Id again = x11::draw::createGc(pixmap);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, freed);
    made.push_back(again);

    for (x11::Id gc : made)
        x11::draw::freeGc(gc);
    EXPECT_EQ(serverGcs(ours), before);
    x11::draw::freePixmap(pixmap);
    XDestroyWindow(x11::display(), ours);
}

} // namespace
