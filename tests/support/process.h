// SPDX-License-Identifier: MIT
// A child process for tests of the built program: started with its own environment, waited for
// with a time limit, killed if it overstays.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class Process {
  public:
    // Starts argv[0] (a path) with argv, DISPLAY set to `display` (unset when empty) and the
    // "NAME=VALUE" entries of `env` added, stderr captured to a file. The descriptors in
    // `closed` (0, 1 or 2) are closed in the child before it starts; stderr is then not captured
    // when 2 is among them. With `pipeOutput`, standard output goes into a pipe whose read end
    // (non-blocking) outputFd() gives, unless 1 is among `closed`.
    Process(const std::vector<std::string>& argv, const std::string& display,
            const std::vector<std::string>& env = {}, const std::vector<int>& closed = {},
            bool pipeOutput = false);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits up to `seconds`; returns the exit code, 128+signal when killed by one, -1 on timeout.
    int wait(double seconds);
    void signal(int sig);
    std::string errorOutput() const;        // what the process wrote on standard error
    int outputFd() const { return outFd_; } // -1 without a pipe

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    bool ended_ = false;
    std::string errPath_;
    int outFd_ = -1;
};

// The lines of `text` (what a process wrote), without their newlines; a last line without one
// counts too.
std::vector<std::string> linesOf(const std::string& text);

} // namespace testsupport
