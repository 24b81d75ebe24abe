// SPDX-License-Identifier: MIT
#include "xvfb.h"

#include "display_recipes.h"

namespace testsupport {

// The two extensions are always switched on, and the caller's arguments follow them on the command
// line. The constructor doesn't throw on a failed start; it copies the server's message into
// error_.
Xvfb::Xvfb(const std::string& screen, const std::vector<std::string>& extra) {
    xserver::Launch launch = xserver::launchOf(*xserver::recipe("xvfb"), {{"SCREEN", screen}});
    for (const char* more : {"+extension", "XTEST", "+extension", "X-Resource"})
        launch.argv.push_back(more);
    launch.argv.insert(launch.argv.end(), extra.begin(), extra.end());
    if (!server_.start(launch))
        error_ = server_.error();
}

Xvfb::~Xvfb() = default;

void Xvfb::kill() {
    server_.stop();
}

} // namespace testsupport
