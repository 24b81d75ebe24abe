// SPDX-License-Identifier: MIT
// delay-relay: an X display on the loopback whose every byte arrives a set time late, standing
// in for a LAN or WAN link between an X client and its server. It listens on 127.0.0.1 at the
// TCP port of display N (6000 + N) and passes each connection on to an X server's unix socket,
// holding what it reads in either direction for the delay before writing it on. Bandwidth is
// not limited: only the latency of the link is modelled.
//
// Usage: delay-relay --to SOCKET-PATH --delay-us US [--seconds S]
// It picks a free display number itself, prints it on a line of its own once it listens, and
// ends after S seconds (default 3600), when its parent goes, or on SIGTERM/SIGINT.
//
// When a connection ends it writes one JSON line about it on stderr, so that a round trip
// through the relay can be taken apart: how late the relay passed bytes on beyond the delay,
// and the server's turnaround, from the relay's last write to the server until the server's
// next answer arrived (its waking up and doing what it was sent).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <list>
#include <string>
#include <vector>

namespace {

constexpr int kFirstDisplay = 40; // above the numbers servers and ssh usually take
constexpr int kLastDisplay = 99;
constexpr std::size_t kMaxQueued = 8u << 20; // per direction: stop reading beyond this
constexpr int kMaxConnections = 64;

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Chunk {
    std::int64_t due;
    std::string bytes;
    std::size_t sent = 0;
};

// One direction of a connection: bytes read from `from`, written to `to` once due.
struct Pipe {
    int from = -1, to = -1;
    std::deque<Chunk> queue;
    std::size_t queued = 0;
    bool ended = false; // `from` has reached its end
    bool shut = false;  // and everything has been passed on
};

// Times in microseconds, at most kMaxSamples of them (the first ones).
struct Samples {
    static constexpr std::size_t kMaxSamples = 1'000'000;
    std::vector<double> values;
    void add(std::int64_t ns) {
        if (values.size() < kMaxSamples)
            values.push_back(double(ns) / 1000);
    }
    double mean() const {
        double sum = 0;
        for (double v : values)
            sum += v;
        return values.empty() ? 0 : sum / double(values.size());
    }
    double quantile(double q) {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[std::size_t(q * double(values.size() - 1) + 0.5)];
    }
};

struct Connection {
    Pipe up, down; // client to server, server to client
    bool failed = false;
    int number = 0;
    std::int64_t sentToServer = -1; // when the last write to the server ended, until answered
    Samples late, turnaround;
    ~Connection() {
        report();
        if (up.from >= 0)
            close(up.from);
        if (up.to >= 0)
            close(up.to);
    }
    bool done() const { return failed || (up.shut && down.shut); }
    void report() {
        std::fprintf(stderr,
                     "{\"connection\": %d, \"passes\": %zu, \"late_us\": {\"mean\": %.1f, "
                     "\"median\": %.1f, \"p95\": %.1f}, \"exchanges\": %zu, \"turnaround_us\": "
                     "{\"mean\": %.1f, \"median\": %.1f, \"p25\": %.1f, \"p75\": %.1f}}\n",
                     number, late.values.size(), late.mean(), late.quantile(0.5),
                     late.quantile(0.95), turnaround.values.size(), turnaround.mean(),
                     turnaround.quantile(0.5), turnaround.quantile(0.25),
                     turnaround.quantile(0.75));
    }
};

struct Options {
    std::string to;
    long delayUs = -1;
    double seconds = 3600;
};

bool parse(int argc, char** argv, Options* o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        char* end = nullptr;
        if (a == "--to")
            o->to = argv[i + 1];
        else if (a == "--delay-us")
            o->delayUs = std::strtol(argv[i + 1], &end, 10);
        else if (a == "--seconds")
            o->seconds = std::strtod(argv[i + 1], &end);
        else
            return false;
        if (end && *end)
            return false;
    }
    return argc % 2 == 1 && !o->to.empty() && o->delayUs >= 0 && o->delayUs <= 10'000'000 &&
           o->seconds > 0 && o->seconds <= 86400 && o->to.size() < sizeof(sockaddr_un{}.sun_path);
}

// Listens on 127.0.0.1 at the port of the first free display number; -1 when none is free.
int listenOnFreeDisplay(int* number) {
    for (int n = kFirstDisplay; n <= kLastDisplay; ++n) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(6000 + n));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            listen(fd, 16) == 0) {
            *number = n;
            return fd;
        }
        if (fd >= 0)
            close(fd);
    }
    return -1;
}

int connectToServer(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

void acceptOne(int listener, const Options& o, std::list<Connection>& conns, int* accepted) {
    int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0)
        return;
    int server = int(conns.size()) < kMaxConnections ? connectToServer(o.to) : -1;
    if (server < 0) {
        std::fprintf(stderr, "delay-relay: cannot reach %s: %s\n", o.to.c_str(),
                     std::strerror(errno));
        close(client);
        return;
    }
    int one = 1; // the delay is ours to set: no coalescing of small writes on top of it
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(server, F_SETFL, O_NONBLOCK);
    Connection& c = conns.emplace_back();
    c.number = ++*accepted;
    c.up.from = c.down.to = client;
    c.up.to = c.down.from = server;
}

// Reads what has arrived on the pipe's source and queues it to be written at now + delay.
void readInto(Connection& c, Pipe& p, std::int64_t delayNs, bool* failed) {
    char buf[65536];
    ssize_t n = read(p.from, buf, sizeof buf);
    if (n > 0) {
        std::int64_t now = nowNs();
        if (&p == &c.down && c.sentToServer >= 0) {
            c.turnaround.add(now - c.sentToServer);
            c.sentToServer = -1;
        }
        p.queue.push_back(Chunk{now + delayNs, std::string(buf, std::size_t(n))});
        p.queued += std::size_t(n);
    } else if (n == 0) {
        p.ended = true;
    } else if (errno != EAGAIN && errno != EINTR) {
        *failed = true;
    }
}

// Writes the chunks that are due; once the source has ended and all is written, passes the
// end on.
void writeDue(Connection& conn, Pipe& p, bool* failed) {
    std::int64_t now = nowNs();
    while (!p.queue.empty() && p.queue.front().due <= now) {
        Chunk& c = p.queue.front();
        ssize_t n = write(p.to, c.bytes.data() + c.sent, c.bytes.size() - c.sent);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR)
                *failed = true;
            return;
        }
        c.sent += std::size_t(n);
        p.queued -= std::size_t(n);
        if (c.sent < c.bytes.size())
            return;
        conn.late.add(nowNs() - c.due);
        if (&p == &conn.up)
            conn.sentToServer = nowNs();
        p.queue.pop_front();
    }
    if (p.ended && p.queue.empty() && !p.shut) {
        shutdown(p.to, SHUT_WR);
        p.shut = true;
    }
}

short readEvents(const Pipe& p) {
    return !p.ended && p.queued < kMaxQueued ? POLLIN : 0;
}
short writeEvents(const Pipe& p, std::int64_t now) {
    return !p.queue.empty() && p.queue.front().due <= now ? POLLOUT : 0;
}

// How long to sleep at most: until the next chunk falls due, or the end of the run.
timespec timeout(const std::list<Connection>& conns, std::int64_t now, std::int64_t endAt) {
    std::int64_t next = endAt;
    for (const Connection& c : conns)
        for (const Pipe* p : {&c.up, &c.down})
            if (!p->queue.empty() && p->queue.front().due < next)
                next = p->queue.front().due;
    std::int64_t wait = next > now ? next - now : 0;
    return timespec{time_t(wait / 1'000'000'000), long(wait % 1'000'000'000)};
}

void step(int listener, const Options& o, std::list<Connection>& conns, std::int64_t endAt,
          int* accepted) {
    std::int64_t now = nowNs();
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (Connection& c : conns) {
        fds.push_back({c.up.from, short(readEvents(c.up) | writeEvents(c.down, now)), 0});
        fds.push_back({c.up.to, short(readEvents(c.down) | writeEvents(c.up, now)), 0});
    }
    timespec t = timeout(conns, now, endAt);
    if (ppoll(fds.data(), fds.size(), &t, nullptr) < 0)
        return; // a signal: the caller looks at the stop flag
    std::int64_t delayNs = std::int64_t(o.delayUs) * 1000;
    std::size_t i = 1;
    for (Connection& c : conns) {
        const pollfd& client = fds[i++];
        const pollfd& server = fds[i++];
        if (client.revents & (POLLIN | POLLHUP | POLLERR))
            readInto(c, c.up, delayNs, &c.failed);
        if (server.revents & (POLLIN | POLLHUP | POLLERR))
            readInto(c, c.down, delayNs, &c.failed);
        writeDue(c, c.up, &c.failed);
        writeDue(c, c.down, &c.failed);
    }
    conns.remove_if([](const Connection& c) { return c.done(); });
    if (fds[0].revents & POLLIN)
        acceptOne(listener, o, conns, accepted);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: delay-relay --to SOCKET-PATH --delay-us US [--seconds S]\n");
        return 2;
    }
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    prctl(PR_SET_TIMERSLACK, 1UL); // wake-ups to the microsecond: the delay is the point
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    int number = 0;
    int listener = listenOnFreeDisplay(&number);
    if (listener < 0) {
        std::fprintf(stderr, "delay-relay: no free display number from %d to %d on 127.0.0.1\n",
                     kFirstDisplay, kLastDisplay);
        return 1;
    }
    std::printf("%d\n", number);
    std::fflush(stdout);
    std::list<Connection> conns;
    std::int64_t endAt = nowNs() + std::int64_t(o.seconds * 1e9);
    int accepted = 0;
    while (!g_stop && nowNs() < endAt)
        step(listener, o, conns, endAt, &accepted);
    conns.clear();
    close(listener);
    return 0;
}
