// SPDX-License-Identifier: MIT
// delay-relay: an X display on the loopback whose every byte arrives a set time late, standing
// in for a LAN or WAN link between an X client and its server. It claims display N under its
// lock, listens on 127.0.0.1 at its TCP port (6000 + N) and passes each connection on to an X
// server's unix socket through the relay core, holding what it reads in either direction for
// the delay before writing it on. Bandwidth is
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
#include "display_relay.h"
#include "quantile.h"

#include <sys/prctl.h>
#include <sys/un.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kFirstDisplay = 40; // above the numbers servers and ssh usually take
constexpr int kLastDisplay = 99;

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

// What one connection's bytes met on the way.
struct LinkTimes {
    std::int64_t sentToServer = -1; // when the last write to the server ended, until answered
    Samples late, turnaround;
};

// Holds every chunk for the delay, and reports each connection as one JSON line when it ends.
class Delay : public xserver::RelayHooks {
  public:
    explicit Delay(long delayUs) : delayNs_(std::int64_t(delayUs) * 1000) {}

    void opened(int connection) override { links_[connection]; }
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
                     "{\"connection\": %d, \"passes\": %zu, \"late_us\": {\"mean\": %.1f, "
                     "\"median\": %.1f, \"p95\": %.1f}, \"exchanges\": %zu, \"turnaround_us\": "
                     "{\"mean\": %.1f, \"median\": %.1f, \"p25\": %.1f, \"p75\": %.1f}}\n",
                     number, t.late.values.size(), t.late.mean(), t.late.quantile(0.5),
                     t.late.quantile(0.95), t.turnaround.values.size(), t.turnaround.mean(),
                     t.turnaround.quantile(0.5), t.turnaround.quantile(0.25),
                     t.turnaround.quantile(0.75));
    }

    std::int64_t delayNs_;
    std::map<int, LinkTimes> links_;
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
    xserver::DisplayClaim claim(kFirstDisplay, kLastDisplay, xserver::DisplayClaim::Listen::Tcp);
    if (claim.number() < 0) {
        std::fprintf(stderr, "delay-relay: no free display number from %d to %d on 127.0.0.1\n",
                     kFirstDisplay, kLastDisplay);
        return 1;
    }
    std::printf("%d\n", claim.number());
    std::fflush(stdout);
    Delay delay(o.delayUs);
    xserver::Relay relay(claim, o.to, delay);
    std::int64_t endAt = xserver::monotonicNs() + std::int64_t(o.seconds * 1e9);
    while (!g_stop && xserver::monotonicNs() < endAt)
        relay.step(endAt);
    return 0;
}
