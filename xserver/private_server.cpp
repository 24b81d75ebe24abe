// SPDX-License-Identifier: MIT
// The private server's start and stop (see private_server.h).
#include "private_server.h"

#include "monotonic.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xserver {
namespace {

// The child's side of start(): a session of its own, gone with its parent, then exec. `fd` is
// the pipe for the display number, -1 without one.
[[noreturn]] void execInSession(const Launch& launch, int fd, pid_t parent) {
    // The session also makes this process the leader of a new process group whose id is its pid,
    // which is what lets stopGroup() reach the server and its children through -leader.
    setsid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that ends after the prctl. One that ended earlier has
    // already left this process to another parent, so the pid taken before the fork no longer
    // matches.
    if (getppid() != parent)
        _exit(126);
    std::vector<std::string> argv = launch.argv;
    if (fd >= 0) {
        int inherited = dup(fd); // without O_CLOEXEC, so that the server keeps it
        argv.push_back("-displayfd");
        argv.push_back(std::to_string(inherited));
    }
    // putenv keeps the pointer instead of copying the text, so the entries must stay in place
    // until the exec; launch outlives this function.
    for (const std::string& entry : launch.env)
        putenv(const_cast<char*>(entry.c_str()));
    int in = open("/dev/null", O_RDONLY);
    int out = launch.log.empty() ? open("/dev/null", O_WRONLY)
                                 : open(launch.log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; exitText() turns this status into "cannot be run".
    _exit(127);
}

// A file that cannot be opened reads as "", so callers see a log that does not exist yet as an
// empty one.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

// Ends any server started earlier, then forks the new one. Without displayFd, true means only that
// the fork worked; with it, true means that the display number has been read into display_.
bool Server::start(const Launch& launch) {
    stop();
    display_.clear();
    error_.clear();
    std::string program = launch.argv.empty() ? std::string() : launch.argv[0];
    if (program.empty() || !installed(program)) {
        error_ = (program.empty() ? std::string("(no command)") : program) + " is not installed";
        return false;
    }
    int fds[2] = {-1, -1};
    if (launch.displayFd && pipe2(fds, O_CLOEXEC) != 0) {
        error_ = program + ": no pipe for its display number: " + std::strerror(errno);
        return false;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0)
        execInSession(launch, fds[1], parent);
    // The parent's copy of the write end has to go, or the read in waitForNumber() would never see
    // the pipe close when the server ends.
    if (fds[1] >= 0)
        close(fds[1]);
    if (pid < 0) {
        error_ = program + " cannot be started: " + std::strerror(errno);
        if (fds[0] >= 0)
            close(fds[0]);
        return false;
    }
    // Set before the wait, because waitForNumber() reaps through pid_ and stop() signals it.
    pid_ = pid;
    if (watch_.started)
        watch_.started(pid);
    if (!launch.displayFd)
        return true;
    std::string why = waitForNumber(fds[0], launch);
    close(fds[0]);
    if (why.empty())
        return true;
    error_ = program + " did not start: " + why;
    if (!launch.log.empty())
        error_ += "; its log: " + tail(launch.log);
    stop();
    return false;
}

namespace {

// Nine digits at most keep the number within an int: 999999999 still fits in 32 bits.
bool isDisplayNumber(const std::string& s) {
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

// Reads the display number, written with a newline; "" once it came, else what was seen.
std::string Server::waitForNumber(int fd, const Launch& launch) {
    const std::string& program = launch.argv[0];
    std::string number;
    pollfd pfd{fd, POLLIN, 0};
    double start = toolkit::monotonicSeconds();
    while (true) {
        // Asked before every poll, which may last for all the time left; a signal that interrupts
        // the poll leads back here sooner.
        if (watch_.giveUp && watch_.giveUp())
            return "given up while it was starting";
        double waited = toolkit::monotonicSeconds() - start;
        if (waited >= launch.seconds)
            return "it is running but gave no display number in " +
                   std::to_string(int(launch.seconds)) + " s";
        // The cast rounds down, so 0.4 ms left would become a poll of 0 and a busy loop; the added
        // 1 makes it 1 ms.
        int ready = poll(&pfd, 1, int((launch.seconds - waited) * 1000) + 1);
        if (ready <= 0)
            continue;
        char buf[16];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0) {
            // The number may come in pieces: "1" and then "2\n" give ":12".
            number.append(buf, std::size_t(n));
            auto nl = number.find('\n');
            if (nl == 0)
                return "it wrote an empty display number";
            if (nl == std::string::npos)
                continue;
            if (!isDisplayNumber(number.substr(0, nl)))
                return "it wrote '" + number.substr(0, nl) + "' where its display number belongs";
            display_ = ":" + number.substr(0, nl);
            return "";
        }
        // The pipe closed without a number: the server has gone (or is going).
        int status = 0;
        // The pipe can close shortly before the process can be reaped, so it gets about a second
        // (100 times 10 ms). Once it is reaped, pid_ is cleared so that stop() does not signal a
        // pid that may belong to another process.
        for (int i = 0; i < 100; ++i, toolkit::sleepSeconds(0.01))
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return exitText(status, program);
            }
        return program + " closed its display pipe without a display number and is still running";
    }
}

std::string Server::exitText(int status, const std::string& program) const {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return program + " cannot be run (exit status 127)";
    if (WIFEXITED(status))
        return program + " exited with status " + std::to_string(WEXITSTATUS(status)) +
               " before it took clients";
    if (WIFSIGNALED(status))
        return program + " was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ") before it took clients";
    return program + " ended before it took clients";
}

Server::~Server() {
    stop();
}

void Server::stop(double seconds) {
    stopGroup(pid_, seconds);
    pid_ = -1;
}

// Hands the running server over to the caller: with pid_ cleared, neither the destructor nor a
// later start() ends it. Gives -1 when there is none.
pid_t Server::release() {
    pid_t leader = pid_;
    pid_ = -1;
    return leader;
}

void stopGroup(pid_t leader, double seconds) {
    // Without this check, 0 would signal our own process group and -1 every process we may signal.
    if (leader <= 0)
        return;
    kill(leader, SIGTERM); // also before the child has made its group
    kill(-leader, SIGTERM);
    bool reaped = false;
    for (double waited = 0; waited < seconds; waited += 0.01) {
        // The leader must be reaped first, since a zombie still counts as a member and would keep
        // the group alive for the check below. ECHILD means there is no such child left to wait
        // for.
        if (!reaped) {
            pid_t w = waitpid(leader, nullptr, WNOHANG);
            reaped = w == leader || (w < 0 && errno == ECHILD);
        }
        if (reaped && kill(-leader, 0) != 0)
            break;
        toolkit::sleepSeconds(0.01);
    }
    kill(-leader, SIGKILL); // whatever is left of the group
    // Blocks until the killed leader is collected, so that no zombie stays behind.
    if (!reaped)
        waitpid(leader, nullptr, 0);
}

// A name with a slash is checked as a path, as execvp would take it; others are looked up in PATH,
// skipping its empty entries.
bool installed(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

bool waitForLine(const std::string& path, const std::string& marker, double seconds,
                 std::string* rest) {
    // Rereads the whole file about every 50 ms. With seconds at 0 it returns false without
    // looking.
    for (double waited = 0; waited < seconds; waited += 0.05, toolkit::sleepSeconds(0.05)) {
        std::string text = readFile(path);
        auto at = text.find(marker);
        auto end = at == std::string::npos ? at : text.find('\n', at);
        // The marker's line must be complete, or *rest could be cut short: for marker "port ",
        // "port 7" keeps waiting and "port 70\n" gives "70".
        if (end != std::string::npos) {
            if (rest)
                *rest = text.substr(at + marker.size(), end - at - marker.size());
            return true;
        }
    }
    return false;
}

std::string tail(const std::string& path, int lines) {
    std::stringstream in(readFile(path));
    std::deque<std::string> last;
    // Holds no more than the wanted number of lines at a time: with lines = 2, "a", "b", "c" come
    // out as "b | c".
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

} // namespace xserver
