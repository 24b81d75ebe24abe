// SPDX-License-Identifier: MIT
// The private X server and the release text (see server.h).
#include "server.h"

#include "stop_signal.h"

#include "display_recipes.h"
#include "private_server.h"

namespace bench {

// Runs the benchmark's own X server from start to end and puts a server's release number into
// words. startPrivateServer hands setServerGroup and a stop check to the xserver helper, runs the
// "xvfb" recipe, and on success moves the display name and process id into the caller's
// PrivateServer. stopPrivateServer takes that same struct back to end the group.
bool startPrivateServer(int width, int height, PrivateServer* server, std::string* error) {
    if (!xserver::installed("Xvfb")) {
        *error = "Xvfb did not start: Xvfb cannot be run (is the xvfb package installed?)";
        return false;
    }
    xserver::Server s;
    s.watch({setServerGroup, [] { return stopSignal() != 0; }});
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    xserver::startRecipe(s, "xvfb", {{"SCREEN", screen}}, error);
    // The text is the only sign of failure looked at here, so callers pass in an empty string.
    if (!error->empty()) {
        setServerGroup(-1);
        if (stopSignal())
            *error = std::string("ended by ") + stopSignalName() + " while Xvfb was starting";
        return false;
    }
    server->display = s.display();
    server->pid = s.release();
    return true;
}

// Two seconds for the whole group (the server and whatever it started) to end in order.
void stopPrivateServer(PrivateServer* server) {
    xserver::stopGroup(server->pid, 2);
    // Forgotten once the group has been stopped, so that a later second signal does not reach a
    // group number the system has since reused.
    setServerGroup(-1);
    server->pid = -1;
}

std::string releaseText(const std::string& vendor, long release) {
    if (vendor.find("X.Org") == std::string::npos || release < 10000000)
        return std::to_string(release);
    // 12101007 / 100000 is 121, and % 100 leaves minor 21; likewise 12101 % 100 leaves patch 1.
    long major = release / 10000000, minor = release / 100000 % 100;
    long patch = release / 1000 % 100, snapshot = release % 1000;
    std::string text =
        major == 1 && minor >= 21
            ? std::to_string(minor) + "." + std::to_string(patch)
            : std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    // From 21 on a snapshot of 0 is still written: 12101000 gives "21.1.0".
    if (major == 1 && minor >= 21)
        return text + "." + std::to_string(snapshot);
    return snapshot ? text + "." + std::to_string(snapshot) : text;
}

} // namespace bench
