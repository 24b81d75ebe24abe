// SPDX-License-Identifier: MIT
// main() of every test program that needs an X server: starts a private Xvfb, points DISPLAY
// at it, opens the layer's connection, runs the tests, and stops the server again.
#include "display_env.h"

#include "winsys_display.h"
#include "xvfb.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace testsupport {
namespace {
Xvfb* g_server = nullptr;
}

const std::string& displayName() {
    return g_server->display();
}
Xvfb& server() {
    return *g_server;
}

} // namespace testsupport

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testsupport::Xvfb server;
    if (server.display().empty()) {
        std::fprintf(stderr, "test harness: %s\n", server.error().c_str());
        return 1;
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    testsupport::g_server = &server;
    if (!PlatformOpenDisplay(server.display().c_str()))
        return 1;
    int result = RUN_ALL_TESTS();
    PlatformCloseDisplay();
    return result;
}
