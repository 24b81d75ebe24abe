// SPDX-License-Identifier: MIT
#include "xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

Xvfb::Xvfb(const std::string& screen, const std::vector<std::string>& extra) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid_ == 0) {
        // The child: die with the test program, whatever way it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        int fd = dup(fds[1]); // without O_CLOEXEC, so Xvfb inherits it
        std::string fdText = std::to_string(fd);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<std::string> args{"Xvfb",  "-displayfd", fdText,      "-screen",  "0",
                                      screen,  "-nolisten",  "tcp",       "-noreset", "+extension",
                                      "XTEST", "+extension", "X-Resource"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the display number followed by a newline once it is ready.
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    while (true) {
        int ready = poll(&pfd, 1, 20000);
        if (ready <= 0)
            break;
        char buf[16];
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, size_t(n));
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(fds[0]);
    auto nl = number.find('\n');
    if (nl == std::string::npos || nl == 0) {
        error_ = "Xvfb did not start (is the xvfb package installed?)";
        kill();
        return;
    }
    number.resize(nl);
    display_ = ":" + number;
}

Xvfb::~Xvfb() {
    kill();
}

void Xvfb::kill() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        usleep(10000);
    }
    ::kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

} // namespace testsupport
