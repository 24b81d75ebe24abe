// SPDX-License-Identifier: MIT
// The private X server and the release text (see server.h).
#include "server.h"

#include "stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

namespace bench {
namespace {

// The child's side: die with the benchmark, leave its terminal in a session and process group
// of its own (so that a wrapper and the server it starts are ended together), and exec Xvfb
// with the display number written to the pipe once the server is ready.
[[noreturn]] void execServer(int fd, pid_t parent, const std::string& screen) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(1);
    setsid();               // a new session and a new process group, both led by this process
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

constexpr int kStartSeconds = 20;

// What the server wrote up to its newline, and how the wait ended.
struct Answer {
    std::string text;
    bool closed = false;   // the pipe closed: the server (or the exec) ended
    bool stopped = false;  // a stop signal came
    bool timedOut = false; // nothing for kStartSeconds
    bool complete() const { return text.find('\n') != std::string::npos; }
};

Answer readAnswer(int fd) {
    Answer a;
    pollfd pfd{fd, POLLIN, 0};
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (!a.complete()) {
        if (stopSignal()) {
            a.stopped = true;
            break;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long leftMs = kStartSeconds * 1000L - (now.tv_sec - start.tv_sec) * 1000L -
                      (now.tv_nsec - start.tv_nsec) / 1000000L;
        if (leftMs <= 0) {
            a.timedOut = true;
            break;
        }
        int ready = poll(&pfd, 1, int(leftMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        char buf[16];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            a.closed = true;
            break;
        }
        a.text.append(buf, std::size_t(n));
    }
    return a;
}

bool isDisplayNumber(const std::string& s) {
    if (s.empty() || s.size() > 9)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The server's end as waitpid tells it, within a second of the pipe's closing.
std::string howItEnded(pid_t pid) {
    int status = 0;
    for (int n = 0; n < 100; ++n) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
                return "Xvfb cannot be run (is the xvfb package installed?)";
            if (WIFEXITED(status))
                return "Xvfb exited with status " + std::to_string(WEXITSTATUS(status)) +
                       " before it took clients";
            if (WIFSIGNALED(status))
                return std::string("Xvfb was ended by signal ") + std::to_string(WTERMSIG(status)) +
                       " (" + strsignal(WTERMSIG(status)) + ") before it took clients";
        }
        usleep(10000);
    }
    return "Xvfb closed its display pipe without a display number and is still running";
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
    server->pid = pid;
    setServerGroup(pid);
    Answer a = readAnswer(fds[0]);
    close(fds[0]);
    std::string number = a.complete() ? a.text.substr(0, a.text.find('\n')) : std::string();
    if (isDisplayNumber(number)) {
        server->display = ":" + number;
        return true;
    }
    if (a.stopped)
        *error = std::string("ended by ") + stopSignalName() + " while Xvfb was starting";
    else if (a.timedOut)
        *error = "Xvfb did not start: it is running but gave no display number in " +
                 std::to_string(kStartSeconds) + " s";
    else if (!a.text.empty())
        *error = "Xvfb did not start: it wrote '" +
                 a.text.substr(0, a.text.find_last_not_of('\n') + 1) +
                 "' where its display number belongs";
    else
        *error = "Xvfb did not start: " + howItEnded(pid);
    if (server->pid > 0)
        stopPrivateServer(server);
    return false;
}

// The whole process group (the server and whatever it started) is asked to end, given two
// seconds, then killed; the group's leader, the benchmark's child, is waited for.
void stopPrivateServer(PrivateServer* server) {
    if (server->pid <= 0)
        return;
    pid_t group = server->pid;
    kill(group, SIGTERM); // also before the child has made its group
    kill(-group, SIGTERM);
    bool reaped = false;
    for (int n = 0; n < 200; ++n) { // two seconds to end in order
        if (!reaped) {
            pid_t w = waitpid(group, nullptr, WNOHANG);
            reaped = w == group || (w < 0 && errno == ECHILD);
        }
        if (reaped && kill(-group, 0) != 0)
            break;
        usleep(10000);
    }
    kill(-group, SIGKILL);
    if (!reaped)
        waitpid(group, nullptr, 0);
    setServerGroup(-1);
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
