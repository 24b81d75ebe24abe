// SPDX-License-Identifier: MIT
#include "process.h"

#include "monotonic.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace testsupport {

// The child is arranged between fork and exec, so the parent's own environment and standard
// descriptors stay as they are. A failed exec shows later as exit code 127 from wait(), not as an
// error here.
Process::Process(const std::vector<std::string>& argv, const std::string& display,
                 const std::vector<std::string>& env, const std::vector<int>& closed,
                 bool pipeOutput) {
    char tmpl[] = "/tmp/torvane-test-stderr-XXXXXX";
    int errFd = mkstemp(tmpl);
    errPath_ = tmpl;
    int out[2] = {-1, -1};
    bool stdoutClosed = std::find(closed.begin(), closed.end(), 1) != closed.end();
    // Both ends close on exec, so the started program holds the pipe only through its copy on
    // descriptor 1.
    if (pipeOutput && !stdoutClosed && pipe2(out, O_CLOEXEC) != 0)
        out[0] = out[1] = -1;
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The death signal covers a parent that ends after this call; one that ended earlier shows
        // as a changed parent pid, hence the comparison.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(126);
        if (display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display.c_str(), 1);
        for (const auto& entry : env)
            putenv(const_cast<char*>(entry.c_str()));
        dup2(errFd, 2);
        if (errFd != 2)
            close(errFd);
        if (out[1] >= 0)
            dup2(out[1], 1); // the copy is not closed on exec
        // Comes after the redirections, so a 2 in `closed` also drops the capture file.
        for (int fd : closed)
            close(fd);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // _exit skips the exit handlers and the buffered output that fork copied from the parent.
        _exit(127);
    }
    if (errFd >= 0)
        close(errFd);
    if (out[1] >= 0) {
        close(out[1]);
        outFd_ = out[0];
        fcntl(outFd_, F_SETFL, O_NONBLOCK);
    }
}

Process::~Process() {
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    if (!errPath_.empty())
        unlink(errPath_.c_str());
    if (outFd_ >= 0)
        close(outFd_);
}

bool Process::running() {
    if (ended_ || pid_ <= 0)
        return false;
    // The child is reaped once: status_ is kept for wait(), and ended_ stops later calls on a pid
    // the system may have given away.
    if (waitpid(pid_, &status_, WNOHANG) == pid_)
        ended_ = true;
    return !ended_;
}

int Process::wait(double seconds) {
    for (double waited = 0; running(); waited += 0.005) {
        if (waited >= seconds)
            return -1;
        toolkit::sleepSeconds(0.005);
    }
    if (WIFEXITED(status_))
        return WEXITSTATUS(status_);
    // SIGKILL, number 9, gives 137.
    if (WIFSIGNALED(status_))
        return 128 + WTERMSIG(status_);
    return -1;
}

void Process::signal(int sig) {
    if (running())
        ::kill(pid_, sig);
}

std::string Process::errorOutput() const {
    std::ifstream in(errPath_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        // Without a newline nl is npos, and substr clips the huge length to the end of the text:
        // "a\nb" gives two lines, "a\n" one.
        std::size_t nl = text.find('\n', at);
        lines.push_back(text.substr(at, nl - at));
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
}

} // namespace testsupport
