// SPDX-License-Identifier: MIT
// The display servers the program is tried on besides Xvfb, each started privately for one test
// from the shared recipe table: Xephyr nested in the test's Xvfb, Xvnc (alone, or with a viewer
// on the test's Xvfb), and Xwayland under weston's headless compositor. Each runs in a process
// group of its own, which is ended with the object, and also when the test program dies.
#pragma once

#include "display_recipes.h"
#include "private_server.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace displays {

class ServerGroup {
  public:
    ServerGroup() = default;
    ~ServerGroup();
    ServerGroup(const ServerGroup&) = delete;
    ServerGroup& operator=(const ServerGroup&) = delete;

    // Starts argv (argv[0] looked up in PATH) in a group of its own with "NAME=VALUE" entries
    // added to its environment; output to `log`. With `displayFd` the argument list gets
    // "-displayfd N" and the call waits for the display number; returns ":N", or "" when it did
    // not come within `seconds` (error() then says why). Without it returns "" at once.
    std::string start(std::vector<std::string> argv, const std::vector<std::string>& env,
                      const std::string& log, bool displayFd, double seconds = 20);
    // Starts the named recipe of the shared table (see display_recipes.h) and waits until it is
    // ready; returns the display it made, "" when it makes none or failed (error() then says why).
    std::string startRecipe(const std::string& name, const xserver::Values& values,
                            double seconds = 20);
    void stop(); // every group started, the last started first
    const std::string& error() const { return error_; }
    void setError(const std::string& why) { error_ = why; }

  private:
    std::vector<std::unique_ptr<xserver::Server>> servers_;
    std::string error_;
};

// Whether a program is found in PATH: a server that is not installed is a skip, not a failure.
using xserver::installed;

// A private directory under /tmp, mode 0700, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The servers themselves. Each returns the display the program is to use, "" on failure.
std::string startXephyr(ServerGroup& g, const std::string& host, const TempDir& dir);
std::string startXvnc(ServerGroup& g, const TempDir& dir);
// Xvnc with a viewer on `host` connected to it through a unix socket in `dir`.
std::string startXvncWithViewer(ServerGroup& g, const std::string& host, const TempDir& dir);
std::string startXwayland(ServerGroup& g, const TempDir& dir);

// The last lines of a log file, for messages.
using xserver::tail;

} // namespace displays
