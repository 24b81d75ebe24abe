// SPDX-License-Identifier: MIT
// A private X server (or any program a display system needs) started for one test or one
// benchmark run: in a session and process group of its own, so that a Ctrl+C in the terminal
// reaches the caller and not the server, gone with its parent however the parent ends, and
// stopped as a whole group. Servers that take -displayfd choose a free display number
// themselves and write it once they accept clients; start() waits for that line.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace xserver {

struct Launch {
    std::vector<std::string> argv; // argv[0] is looked up in PATH
    std::vector<std::string> env;  // "NAME=VALUE" entries added to the environment
    std::string log;               // standard output and error; /dev/null when empty
    bool displayFd = true;         // "-displayfd N" is added and the display number awaited
    double seconds = 20;           // how long to wait for it
};

class Server {
  public:
    Server() = default;
    ~Server(); // stop()
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // What the caller learns and decides while a start awaits the display number: `started`
    // is told the leader's pid as soon as it runs; `giveUp` is asked whenever the wait wakes
    // (a signal wakes it too), and true ends the start.
    struct Watch {
        std::function<void(pid_t)> started;
        std::function<bool()> giveUp;
    };
    void watch(Watch watch) { watch_ = std::move(watch); }

    // Starts the command. With displayFd, returns true once the server has written its display
    // number; otherwise true at once. On false error() says what was seen: the program is not
    // installed or cannot be run, it exited with status N or was killed by signal N before it
    // took clients, it wrote something other than a number, it is running but silent, or the
    // watch gave up; with the last lines of its log when it has one. The group is stopped
    // again on false.
    bool start(const Launch& launch);
    // Ends the group (stopGroup) if one runs.
    void stop(double seconds = 3);
    // Hands the running group over to the caller, who ends it with stopGroup(); returns its
    // leader's pid (-1 when none runs). The object then neither knows nor stops it.
    pid_t release();

    const std::string& display() const { return display_; } // ":N", kept after stop()
    const std::string& error() const { return error_; }
    pid_t pid() const { return pid_; } // the leader, -1 when none runs

  private:
    std::string waitForNumber(int fd, const Launch& launch);
    std::string exitText(int status, const std::string& program) const;

    pid_t pid_ = -1;
    Watch watch_;
    std::string display_;
    std::string error_;
};

// SIGTERM to `leader` and its group, up to `seconds` for the whole group to end, then SIGKILL to
// what is left of it; the leader is reaped when it is our child. Nothing for a pid <= 0.
void stopGroup(pid_t leader, double seconds = 3);

// Whether a program is found in PATH (or, given with a slash, exists and may be run).
bool installed(const std::string& program);

// Waits up to `seconds` until the file holds a whole line containing `marker`; gives the rest
// of that line after the marker in *rest.
bool waitForLine(const std::string& path, const std::string& marker, double seconds,
                 std::string* rest = nullptr);

// The last lines of a file joined with " | ", "(no output)" when it holds none.
std::string tail(const std::string& path, int lines = 3);

} // namespace xserver
