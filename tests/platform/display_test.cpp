// SPDX-License-Identifier: MIT
// The harness itself: the private server is reachable and has the visual the layer needs.
#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "display_env.h"
#include "x11/display.h"

#include <cstdlib>

TEST(Display, PrivateServerIsOpenWithTrueColour) {
    ASSERT_NE(x11::display(), nullptr);
    EXPECT_EQ(std::getenv("DISPLAY"), testsupport::displayName());
    EXPECT_EQ(x11::depth(), 24);
    EXPECT_EQ(x11::pixelOf(0x0000FF), 0xFF0000u); // red in a 0x00RRGGBB visual
    EXPECT_EQ(x11::pixelOf(0xC04000), 0x0040C0u);
}
