// SPDX-License-Identifier: MIT
// delay-relay: an X display on the loopback whose every byte arrives a set time late, standing
// in for a LAN or WAN link between an X client and its server. It claims display N under its
// lock, listens on its unix sockets and on 127.0.0.1 at its TCP port (6000 + N), and passes
// each connection on to an X server's unix socket through the relay core, holding what it
// reads in either direction for the delay before writing it on. Bandwidth is not limited: only
// the latency of the link is modelled.
//
// Usage: delay-relay --to SOCKET-PATH --delay-us US [--seconds S] [-displayfd FD]
// It takes the lowest display number that is free, as X servers do under -displayfd, writes it
// on a line of its own once it listens (to FD with -displayfd, which it then closes, else to
// standard output), and ends after S seconds (default 3600), when its parent goes, or on
// SIGTERM/SIGINT.
//
// When a connection ends it writes one JSON line about it on stderr, so that a round trip
// through the relay can be taken apart: which program the connection was (its process id and
// name, looked up as it connected), how late the relay passed bytes on beyond the delay, and
// the server's turnaround, from the relay's last write to the server until the server's next
// answer arrived (its waking up and doing what it was sent).
#include "display_relay.h"
#include "monotonic.h"
#include "peer_process.h"
#include "quantile.h"

#include <sys/prctl.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Every number whose TCP port (6000 + N) exists, as an X server searches them.
constexpr int kFirstDisplay = 0;
constexpr int kLastDisplay = 65535 - 6000;

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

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
        std::sort(values.begin(), values.end());
        return Quantile(values, q);
    }
};

// What one connection's bytes met on the way, and whose they were.
struct LinkTimes {
    pid_t client = -1;
    std::string name;
    std::int64_t sentToServer = -1; // when the last write to the server ended, until answered
    Samples late, turnaround;
};

// A process name as the inside of a JSON string: quotes, backslashes and control characters
// (which a name may hold) left out.
std::string jsonText(const std::string& name) {
    std::string out;
    for (char c : name)
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20)
            out += c;
    return out;
}

// Holds every chunk for the delay, and reports each connection as one JSON line when it ends.
class Delay : public xserver::RelayHooks {
  public:
    explicit Delay(long delayUs) : delayNs_(std::int64_t(delayUs) * 1000) {}

    void opened(int connection, pid_t client) override {
        LinkTimes& t = links_[connection];
        t.client = client;
        t.name = client > 0 ? xserver::processName(client) : "";
    }
    std::int64_t arrived(int connection, xserver::Side from, const char*, std::size_t,
                         std::int64_t now) override {
        LinkTimes& t = links_[connection];
        if (from == xserver::Side::Server && t.sentToServer >= 0) {
            t.turnaround.add(now - t.sentToServer);
            t.sentToServer = -1;
        }
        return delayNs_;
    }
    void passed(int connection, xserver::Side from, std::int64_t late, std::int64_t now) override {
        LinkTimes& t = links_[connection];
        t.late.add(late);
        if (from == xserver::Side::Client)
            t.sentToServer = now;
    }
    void closed(int connection) override {
        report(connection, links_[connection]);
        links_.erase(connection);
    }

  private:
    static void report(int number, LinkTimes& t) {
        std::fprintf(stderr,
                     "{\"connection\": %d, \"client\": \"%s\", \"client_pid\": %d, "
                     "\"passes\": %zu, \"late_us\": {\"mean\": %.1f, "
                     "\"median\": %.1f, \"p95\": %.1f}, \"exchanges\": %zu, \"turnaround_us\": "
                     "{\"mean\": %.1f, \"median\": %.1f, \"p25\": %.1f, \"p75\": %.1f}}\n",
                     number, jsonText(t.name).c_str(), int(t.client), t.late.values.size(),
                     t.late.mean(), t.late.quantile(0.5), t.late.quantile(0.95),
                     t.turnaround.values.size(), t.turnaround.mean(), t.turnaround.quantile(0.5),
                     t.turnaround.quantile(0.25), t.turnaround.quantile(0.75));
    }

    std::int64_t delayNs_;
    std::map<int, LinkTimes> links_;
};

struct Options {
    std::string to;
    long delayUs = -1;
    double seconds = 3600;
    long displayFd = -1;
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
        else if (a == "-displayfd")
            o->displayFd = std::strtol(argv[i + 1], &end, 10);
        else
            return false;
        if (end && *end)
            return false;
    }
    return argc % 2 == 1 && !o->to.empty() && o->delayUs >= 0 && o->delayUs <= 10'000'000 &&
           o->seconds > 0 && o->seconds <= 86400 && o->to.size() < sizeof(sockaddr_un{}.sun_path) &&
           o->displayFd >= -1 && o->displayFd <= 1'000'000;
}

// The display number on a line of its own, to FD (closed then, so that a reader waiting for
// it sees the end), or to standard output when FD is -1.
void announce(int number, int fd) {
    if (fd < 0) {
        std::printf("%d\n", number);
        std::fflush(stdout);
        return;
    }
    char line[16];
    int length = std::snprintf(line, sizeof line, "%d\n", number);
    (void)!write(fd, line, std::size_t(length));
    close(fd);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: delay-relay --to SOCKET-PATH --delay-us US [--seconds S] "
                             "[-displayfd FD]\n");
        return 2;
    }
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    prctl(PR_SET_TIMERSLACK, 1UL); // wake-ups to the microsecond: the delay is the point
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    xserver::DisplayClaim claim(kFirstDisplay, kLastDisplay,
                                xserver::DisplayClaim::Listen::UnixAndTcp);
    if (claim.number() < 0) {
        std::fprintf(stderr, "delay-relay: no free display number from %d to %d on 127.0.0.1\n",
                     kFirstDisplay, kLastDisplay);
        return 1;
    }
    announce(claim.number(), int(o.displayFd));
    Delay delay(o.delayUs);
    xserver::Relay relay(claim, o.to, delay);
    std::int64_t endAt = toolkit::monotonicNs() + std::int64_t(o.seconds * 1e9);
    while (!g_stop && toolkit::monotonicNs() < endAt)
        relay.step(endAt);
    return 0;
}
