// SPDX-License-Identifier: MIT
#include "display_servers.h"

#include <filesystem>
#include <sys/stat.h>

namespace displays {
namespace {

// Starts display servers and viewers for a test and stops them again. The helpers at the end fill
// a named recipe with the screen size, folder and host and pass it to the group, which keeps the
// server object and returns its display, or leaves a reason in its error text. The folder must be
// declared before the group, so that the servers are stopped before it is removed.
constexpr const char* kWidth = "1024";
constexpr const char* kHeight = "768";

xserver::Values valuesFor(const TempDir& dir, const std::string& host = "") {
    return {{"W", kWidth}, {"H", kHeight}, {"DIR", dir.path()}, {"HOST", host}};
}

} // namespace

std::string ServerGroup::start(std::vector<std::string> argv, const std::vector<std::string>& env,
                               const std::string& log, bool displayFd, double seconds) {
    // Listed before it is started, so stop() also reaches a server whose start failed.
    auto& server = *servers_.emplace_back(std::make_unique<xserver::Server>());
    if (!server.start({std::move(argv), env, log, displayFd, seconds})) {
        error_ = server.error();
        return "";
    }
    return server.display();
}

std::string ServerGroup::startRecipe(const std::string& name, const xserver::Values& values,
                                     double seconds) {
    auto& server = *servers_.emplace_back(std::make_unique<xserver::Server>());
    std::string why;
    std::string display = xserver::startRecipe(server, name, values, &why, seconds);
    // A success does not clear an earlier error.
    if (!why.empty())
        error_ = why;
    return display;
}

ServerGroup::~ServerGroup() {
    stop();
}

void ServerGroup::stop() {
    // The last started first: a viewer before its server, a nested server before its host.
    for (auto it = servers_.rbegin(); it != servers_.rend(); ++it)
        (*it)->stop();
    // Emptying the list leaves the destructor nothing to do after an explicit stop().
    servers_.clear();
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/torvane-displays-test-XXXXXX";
    // mkdtemp writes the final name into the array; on failure path_ stays empty, and the
    // destructor then removes nothing.
    if (mkdtemp(tmpl))
        path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ignored; // a folder that cannot go is left for the system's cleaning
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

std::string startXephyr(ServerGroup& g, const std::string& host, const TempDir& dir) {
    return g.startRecipe("xephyr", valuesFor(dir, host));
}

std::string startXvnc(ServerGroup& g, const TempDir& dir) {
    return g.startRecipe("xvnc", valuesFor(dir));
}

std::string startXvncWithViewer(ServerGroup& g, const std::string& host, const TempDir& dir) {
    std::string display = startXvnc(g, dir);
    if (display.empty())
        return "";
    g.startRecipe("vncviewer", valuesFor(dir, host), 10);
    // The viewer makes no display, so only the error text tells whether it started; the group must
    // come here without an earlier error.
    return g.error().empty() ? display : "";
}

std::string startXwayland(ServerGroup& g, const TempDir& dir) {
    // mkdir fails on an existing folder, so each TempDir serves one call.
    if (mkdir((dir.path() + "/xdg").c_str(), 0700) != 0) {
        g.setError("cannot make " + dir.path() + "/xdg");
        return "";
    }
    return g.startRecipe("xwayland", valuesFor(dir));
}

} // namespace displays
