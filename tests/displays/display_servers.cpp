// SPDX-License-Identifier: MIT
#include "display_servers.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace displays {

void sleepSeconds(double s) {
    timespec t{time_t(s), long((s - double(time_t(s))) * 1e9)};
    nanosleep(&t, nullptr);
}

namespace {

// The child's side of start(): a group of its own, gone with the test program, then exec.
[[noreturn]] void execInGroup(std::vector<std::string> argv, const std::vector<std::string>& env,
                              const std::string& log, int fdToPass, pid_t parent) {
    setsid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(126);
    for (const auto& entry : env)
        putenv(const_cast<char*>(entry.c_str()));
    if (fdToPass >= 0) {
        int fd = dup(fdToPass); // without O_CLOEXEC, so that the server inherits it
        argv.push_back("-displayfd");
        argv.push_back(std::to_string(fd));
    }
    int in = open("/dev/null", O_RDONLY);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Reads the display number a server writes on the pipe once it accepts connections.
std::string readDisplayNumber(int fd, double seconds) {
    std::string number;
    pollfd pfd{fd, POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&pfd, 1, int(seconds * 1000)) > 0) {
        char buf[16];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, std::size_t(n));
    }
    auto nl = number.find('\n');
    if (nl == std::string::npos || nl == 0)
        return "";
    number.resize(nl);
    return std::string(":").append(number);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Waits until `path` holds a whole line with `marker`, and gives the rest of that line.
bool waitForLine(const std::string& path, const std::string& marker, double seconds,
                 std::string* rest = nullptr) {
    for (double waited = 0; waited < seconds; waited += 0.05, sleepSeconds(0.05)) {
        std::string text = readFile(path);
        auto at = text.find(marker);
        auto end = at == std::string::npos ? at : text.find('\n', at);
        if (end != std::string::npos) {
            if (rest)
                *rest = text.substr(at + marker.size(), end - at - marker.size());
            return true;
        }
    }
    return false;
}

} // namespace

std::string ServerGroup::start(std::vector<std::string> argv, const std::vector<std::string>& env,
                               const std::string& log, bool displayFd, double seconds) {
    int fds[2] = {-1, -1};
    if (displayFd && pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return "";
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0)
        execInGroup(std::move(argv), env, log, fds[1], parent);
    if (fds[1] >= 0)
        close(fds[1]);
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        if (fds[0] >= 0)
            close(fds[0]);
        return "";
    }
    groups_.push_back(pid);
    if (!displayFd)
        return "";
    std::string display = readDisplayNumber(fds[0], seconds);
    close(fds[0]);
    if (display.empty())
        error_ = argv[0] + " did not start: " + tail(log);
    return display;
}

ServerGroup::~ServerGroup() {
    stop();
}

void ServerGroup::stop() {
    // The last started first: a viewer before its server, a nested server before its host.
    for (auto it = groups_.rbegin(); it != groups_.rend(); ++it) {
        pid_t pid = *it;
        kill(-pid, SIGTERM);
        int status = 0;
        bool gone = false;
        for (int i = 0; i < 300 && !gone; ++i) {
            gone = waitpid(pid, &status, WNOHANG) == pid;
            if (!gone)
                sleepSeconds(0.01);
        }
        kill(-pid, SIGKILL); // whatever else is left of the group
        if (!gone)
            waitpid(pid, &status, 0);
    }
    groups_.clear();
}

bool installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/torvane-displays-test-XXXXXX";
    if (mkdtemp(tmpl))
        path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ignored; // a folder that cannot go is left for the system's cleaning
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}

std::string tail(const std::string& path, int lines) {
    std::stringstream in(readFile(path));
    std::deque<std::string> last;
    for (std::string l; std::getline(in, l);) {
        last.push_back(l);
        if (int(last.size()) > lines)
            last.pop_front();
    }
    std::string out;
    for (const auto& l : last)
        out += (out.empty() ? "" : " | ") + l;
    return out.empty() ? "(no output)" : out;
}

std::string startXephyr(ServerGroup& g, const std::string& host, const TempDir& dir) {
    return g.start({"Xephyr", "-screen", "1024x768", "-nolisten", "tcp", "-noreset"},
                   {"DISPLAY=" + host}, dir.path() + "/xephyr.log", true);
}

// No VNC listener on the network at all: the viewer comes in through a unix socket in the
// test's private directory, so it needs no password.
std::string startXvnc(ServerGroup& g, const TempDir& dir) {
    return g.start({"Xvnc", "-geometry", "1024x768", "-depth", "24", "-SecurityTypes", "None",
                    "-rfbport", "-1", "-rfbunixpath", dir.path() + "/vnc.sock", "-rfbunixmode",
                    "0600", "-nolisten", "tcp", "-noreset"},
                   {}, dir.path() + "/xvnc.log", true);
}

std::string startXvncWithViewer(ServerGroup& g, const std::string& host, const TempDir& dir) {
    std::string display = startXvnc(g, dir);
    if (display.empty())
        return "";
    g.start({"vncviewer", "-ViewOnly", "-Shared", dir.path() + "/vnc.sock"}, {"DISPLAY=" + host},
            dir.path() + "/viewer.log", false);
    if (waitForLine(dir.path() + "/xvnc.log", "Connections: accepted", 10))
        return display;
    g.setError("the viewer did not connect: " + tail(dir.path() + "/viewer.log"));
    return "";
}

// weston makes the X display itself and starts Xwayland on the first connection to it; its log
// names the display.
std::string startXwayland(ServerGroup& g, const TempDir& dir) {
    std::string runtime = dir.path() + "/xdg";
    if (mkdir(runtime.c_str(), 0700) != 0) {
        g.setError("cannot make " + runtime);
        return "";
    }
    std::string log = dir.path() + "/weston.log";
    g.start({"weston", "--backend=headless-backend.so", "--xwayland", "--width=1024",
             "--height=768", "--socket=torvane-test", "--idle-time=0", "--log=" + log},
            {"XDG_RUNTIME_DIR=" + runtime}, dir.path() + "/weston.out", false);
    std::string display;
    if (!waitForLine(log, "xserver listening on display ", 20, &display))
        g.setError("weston made no X display: " + tail(log) + " " +
                   tail(dir.path() + "/weston.out"));
    return display;
}

} // namespace displays
