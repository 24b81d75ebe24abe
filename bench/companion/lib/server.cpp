// SPDX-License-Identifier: MIT
// The private X server and the release text (see server.h).
#include "server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace bench {
namespace {

// The child's side: die with the benchmark, leave its terminal, and exec Xvfb with the
// display number written to the pipe once the server is ready.
[[noreturn]] void execServer(int fd, pid_t parent, const std::string& screen) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(1);
    setsid();
    int writeEnd = dup(fd); // without O_CLOEXEC, so that Xvfb inherits it
    std::string fdText = std::to_string(writeEnd);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(),
           "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
}

// The display number the server writes, followed by a newline; empty after 20 s of nothing.
std::string readDisplayNumber(int fd) {
    std::string number;
    pollfd pfd{fd, POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&pfd, 1, 20000) > 0) {
        char buf[16];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, std::size_t(n));
    }
    std::size_t nl = number.find('\n');
    return nl == std::string::npos ? std::string() : number.substr(0, nl);
}

} // namespace

bool startPrivateServer(int width, int height, PrivateServer* server, std::string* error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("a pipe for the X server cannot be made: ") + std::strerror(errno);
        return false;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0)
        execServer(fds[1], parent, screen);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        *error = std::string("the X server cannot be started: ") + std::strerror(errno);
        return false;
    }
    std::string number = readDisplayNumber(fds[0]);
    close(fds[0]);
    server->pid = pid;
    if (number.empty()) {
        stopPrivateServer(server);
        *error = "Xvfb did not start (is the xvfb package installed?)";
        return false;
    }
    server->display = ":" + number;
    return true;
}

void stopPrivateServer(PrivateServer* server) {
    if (server->pid <= 0)
        return;
    kill(server->pid, SIGTERM);
    for (int n = 0; n < 200; ++n) { // two seconds to end in order
        if (waitpid(server->pid, nullptr, WNOHANG) == server->pid) {
            server->pid = -1;
            return;
        }
        usleep(10000);
    }
    kill(server->pid, SIGKILL);
    waitpid(server->pid, nullptr, 0);
    server->pid = -1;
}

std::string releaseText(const std::string& vendor, long release) {
    if (vendor.find("X.Org") == std::string::npos || release < 10000000)
        return std::to_string(release);
    long major = release / 10000000, minor = release / 100000 % 100;
    long patch = release / 1000 % 100, snapshot = release % 1000;
    std::string text =
        major == 1 && minor >= 21
            ? std::to_string(minor) + "." + std::to_string(patch)
            : std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (major == 1 && minor >= 21)
        return text + "." + std::to_string(snapshot);
    return snapshot ? text + "." + std::to_string(snapshot) : text;
}

} // namespace bench
