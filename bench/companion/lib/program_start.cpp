// SPDX-License-Identifier: MIT
// The program's start timed from outside (see program_start.h). The clock is read in the child
// between fork and execve, so that neither the fork nor anything of the benchmark is counted,
// and handed back through a pipe that the execve closes; an execve that fails writes its
// errno into the same pipe. RECORD sends what it intercepts on a connection of its own, read
// here as it comes: the reply that ends the first frame is dated when it is read, and the
// server sends it here as it sends it to the program.
#include "program_start.h"

#include "frame_work.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace bench {
namespace {

// What RECORD shows of the first connection that opens once it records: only its copies, its
// syncs and their replies, each with its sequence number, so that following the program costs
// the CPU it shares next to nothing.
struct Watch {
    bool started = false, ended = false;
    XID client = 0; // the connection followed: the first one seen
    std::uint64_t connectedNs = 0, frameNs = 0;
    unsigned long lastCopy = 0;    // the sequence number of the latest copy
    unsigned long syncAwaited = 0; // of a sync right after a copy, 0: none
    long requestsBefore = -1;
    long frames = 0;
};

void intercept(XPointer self, XRecordInterceptData* d) {
    Watch& w = *reinterpret_cast<Watch*>(self);
    if (d->category == XRecordStartOfData) {
        w.started = true;
    } else if (d->category == XRecordEndOfData) {
        w.ended = true;
    } else if (d->category == XRecordClientStarted) {
        if (!w.client) {
            w.client = d->id_base;
            w.connectedNs = monotonicNanos();
        }
    } else if (d->id_base != w.client || !w.client || d->data_len == 0) {
        // another connection, or nothing to read
    } else if (d->category == XRecordFromClient) {
        if (d->data[0] == X_CopyArea)
            w.lastCopy = d->client_seq;
        else if (d->data[0] == X_GetInputFocus)
            w.syncAwaited = w.lastCopy && d->client_seq == w.lastCopy + 1 ? d->client_seq : 0;
    } else if (d->category == XRecordFromServer && d->data[0] == X_Reply && w.syncAwaited &&
               d->client_seq == w.syncAwaited) {
        if (!w.frameNs) {
            w.frameNs = monotonicNanos();
            w.requestsBefore = long(w.syncAwaited);
        }
        ++w.frames;
        w.syncAwaited = 0;
    }
    XRecordFreeData(d);
}

// RECORD on two connections of its own, as the extension requires: the context is made and
// ended on one, the data come on the other.
struct Recorder {
    Display* control = nullptr;
    Display* data = nullptr;
    XRecordContext context = 0;
    bool enabled = false;
    Watch watch;

    ~Recorder() {
        finish();
        if (context)
            XRecordFreeContext(control, context);
        if (data)
            XCloseDisplay(data);
        if (control)
            XCloseDisplay(control);
    }

    bool open(const char* display, std::string* error) {
        control = XOpenDisplay(display);
        data = XOpenDisplay(display);
        int major = 0, minor = 0;
        if (!control || !data) {
            *error = "the display cannot be reached to follow the program";
            return false;
        }
        if (!XRecordQueryVersion(control, &major, &minor)) {
            *error = "the X server has no RECORD extension to follow the program with";
            return false;
        }
        XRecordRange* syncs = XRecordAllocRange();
        XRecordRange* copies = XRecordAllocRange();
        if (!syncs || !copies) {
            XFree(syncs);
            XFree(copies);
            *error = "out of memory";
            return false;
        }
        syncs->core_requests = {X_GetInputFocus, X_GetInputFocus};
        syncs->core_replies = {X_GetInputFocus, X_GetInputFocus};
        syncs->client_started = True;
        copies->core_requests = {X_CopyArea, X_CopyArea};
        XRecordRange* ranges[] = {syncs, copies};
        XRecordClientSpec clients = XRecordFutureClients;
        context = XRecordCreateContext(control, XRecordFromClientSequence, &clients, 1, ranges, 2);
        XFree(syncs);
        XFree(copies);
        XSync(control, False);
        if (!context) {
            *error = "the X server refused a RECORD context";
            return false;
        }
        enabled = XRecordEnableContextAsync(data, context, intercept,
                                            reinterpret_cast<XPointer>(&watch)) != 0;
        XFlush(data);
        if (!enabled || !drainUntil(watch.started, 2000)) {
            *error = "the X server does not record";
            return false;
        }
        return true;
    }

    // Takes in what has come; unless that sets *until, waits up to waitMs for more and takes
    // that in too.
    void readFor(int waitMs, const bool* until = nullptr) {
        XRecordProcessReplies(data);
        if (until && *until)
            return;
        pollfd p{ConnectionNumber(data), POLLIN, 0};
        if (poll(&p, 1, waitMs) > 0)
            XRecordProcessReplies(data);
    }

    bool drainUntil(const bool& flag, int waitMs) {
        std::uint64_t end = monotonicNanos() + std::uint64_t(waitMs) * 1'000'000u;
        while (!flag) {
            std::uint64_t now = monotonicNanos();
            if (now >= end)
                break;
            readFor(int((end - now) / 1'000'000u) + 1, &flag);
        }
        return flag;
    }

    // Ends the recording and takes in all the server recorded until then.
    void finish() {
        if (!enabled)
            return;
        XRecordDisableContext(control, context);
        XSync(control, False);
        drainUntil(watch.ended, 2000);
        enabled = false;
    }
};

// The program started with the clock read just before its execve; -1 with the reason when it
// cannot be.
pid_t startTimed(const std::string& program, const std::vector<std::string>& arguments,
                 std::uint64_t* execNs, std::string* error) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = std::string("no pipe for the program's clock: ") + std::strerror(errno);
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        int failure = errno;
        close(fds[0]);
        close(fds[1]);
        *error = std::string("the program cannot be started: ") + std::strerror(failure);
        return -1;
    }
    if (pid == 0) { // the child: nothing but calls safe after fork
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        std::uint64_t ns = std::uint64_t(ts.tv_sec) * 1'000'000'000u + std::uint64_t(ts.tv_nsec);
        if (write(fds[1], &ns, sizeof ns) != ssize_t(sizeof ns))
            _exit(127);
        execv(argv[0], argv.data());
        int failure = errno;
        ssize_t written = write(fds[1], &failure, sizeof failure);
        (void)written;
        _exit(127);
    }
    close(fds[1]);
    std::uint64_t ns = 0;
    int failure = 0;
    ssize_t got = 0, more = 0;
    do
        got = read(fds[0], &ns, sizeof ns);
    while (got < 0 && errno == EINTR);
    if (got == ssize_t(sizeof ns)) {
        do // the end of the pipe: the execve went through
            more = read(fds[0], &failure, sizeof failure);
        while (more < 0 && errno == EINTR);
    }
    close(fds[0]);
    if (got != ssize_t(sizeof ns) || more > 0) {
        waitpid(pid, nullptr, 0);
        *error = "the program " + program + " cannot be run" +
                 (more > 0 ? std::string(": ") + std::strerror(failure) : std::string());
        return -1;
    }
    *execNs = ns;
    return pid;
}

std::string statusText(int status) {
    if (WIFEXITED(status))
        return "status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    return "status " + std::to_string(status);
}

std::string seconds(int ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms / 1000.0);
    return text;
}

} // namespace

ProgramStart timeProgramStart(const std::string& program, const std::vector<std::string>& arguments,
                              const char* display, int deadlineMs) {
    ProgramStart result;
    Recorder recorder;
    if (!recorder.open(display, &result.whyNot))
        return result;
    std::uint64_t execNs = 0;
    pid_t pid = startTimed(program, arguments, &execNs, &result.whyNot);
    if (pid < 0)
        return result;
    const Watch& w = recorder.watch;
    const std::uint64_t limit = std::uint64_t(deadlineMs) * 1'000'000u;
    std::uint64_t deadline = execNs + limit;
    bool ended = false, framed = false;
    int status = 0;
    while (!ended) {
        std::uint64_t now = monotonicNanos();
        if (now >= deadline)
            break;
        // Short waits while the program starts, so that its end is seen soon when it shows
        // nothing; the frame's reply wakes the wait at once.
        recorder.readFor(int(std::min<std::uint64_t>((deadline - now) / 1'000'000u + 1, 5)));
        if (w.frameNs && !framed) {
            framed = true;
            deadline = w.frameNs + limit;
        }
        pid_t gone = waitpid(pid, &status, WNOHANG);
        ended = gone == pid;
    }
    if (!ended) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    recorder.finish();
    result.framesSeen = w.frames;
    result.exitStatus = ended ? status : -1;
    if (w.frameNs) {
        result.execToFirstFrameMs = double(w.frameNs - execNs) / 1e6;
        result.execToConnectionMs = double(w.connectedNs - execNs) / 1e6;
        result.requestsBeforeFirstFrame = w.requestsBefore;
    }
    if (!ended)
        result.whyNot = w.frameNs ? "the program did not end after its first frame and was ended"
                                  : "the program showed no frame within " + seconds(deadlineMs) +
                                        " s and was ended";
    else if (!w.frameNs)
        result.whyNot = "the program ended (" + statusText(status) + ") without showing a frame";
    else if (!framed) // read only after the program had ended: its date is the reading's
        result.whyNot = "the program's first frame was read only after it ended, too late to date";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        result.whyNot = "the program ended with " + statusText(status);
    else
        result.timed = true;
    return result;
}

std::string programBeside(const std::string& name, const std::string& fallback) {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    struct stat st {};
    if (n > 0) {
        std::string path(self, std::size_t(n));
        std::size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            std::string beside = path.substr(0, slash + 1) + name;
            if (stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                access(beside.c_str(), X_OK) == 0)
                return beside;
        }
    }
    if (!fallback.empty() && stat(fallback.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(fallback.c_str(), X_OK) == 0)
        return fallback;
    return "";
}

} // namespace bench
