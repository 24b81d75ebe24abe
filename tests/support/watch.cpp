// SPDX-License-Identifier: MIT
#include "watch.h"

#include "monotonic.h"

#include <X11/Xatom.h>
#include <X11/extensions/XRes.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace testsupport {

// The server lists its clients by the range their ids come from, so the owner of `w` is found by
// its range first and its resources are then asked for by the base of that range.
std::map<std::string, int> clientResources(Display* dpy, Window w) {
    std::map<std::string, int> out;
    int nClients = 0;
    XResClient* clients = nullptr;
    if (!XResQueryClients(dpy, &nClients, &clients))
        return out;
    XID base = 0;
    bool found = false;
    // Clearing the bits a client may choose itself leaves its base: with base 0x400000 and mask
    // 0x1fffff, window 0x400007 gives 0x400000 and matches.
    for (int i = 0; i < nClients; ++i)
        if ((w & ~clients[i].resource_mask) == clients[i].resource_base) {
            base = clients[i].resource_base;
            found = true;
        }
    XFree(clients);
    if (!found)
        return out;
    int nTypes = 0;
    XResType* types = nullptr;
    if (!XResQueryClientResources(dpy, base, &nTypes, &types))
        return out;
    for (int i = 0; i < nTypes; ++i) {
        char* name = XGetAtomName(dpy, types[i].resource_type);
        out[name ? name : "?"] = int(types[i].count);
        if (name)
            XFree(name);
    }
    XFree(types);
    return out;
}

std::string describe(const std::map<std::string, int>& resources) {
    std::string s;
    for (const auto& [type, count] : resources)
        s += (s.empty() ? "" : ", ") + type + " " + std::to_string(count);
    return s.empty() ? "(none)" : s;
}

long residentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // rfind at position 0 tests for a prefix; stol then skips the blanks and stops before the
    // unit.
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

TextWrites::TextWrites(Display* dpy, Window control)
    : dpy_(dpy), control_(control), wmName_(XA_WM_NAME) {
    // The sync makes sure the server knows of the selection before the constructor returns, so
    // changes made after that are counted.
    XSelectInput(dpy_, control_, PropertyChangeMask);
    XSync(dpy_, False);
}

long TextWrites::poll() {
    XEvent ev;
    // The round trip brings notifications already sent by the server into the queue. A deleted
    // property is also notified, but is no write, hence the test of the state.
    XSync(dpy_, False);
    while (XCheckTypedWindowEvent(dpy_, control_, PropertyNotify, &ev))
        if (ev.xproperty.atom == wmName_ && ev.xproperty.state == PropertyNewValue)
            ++writes_;
    return writes_;
}

long TextWrites::waitFor(long count, double seconds) {
    for (double waited = 0; poll() < count && waited < seconds; waited += 0.002)
        toolkit::sleepSeconds(0.002);
    return writes_;
}

namespace {

// Moments as readings of the monotonic clock, in seconds.
double after(double seconds) {
    return toolkit::monotonicSeconds() + seconds;
}
double secondsUntil(double end) {
    return end - toolkit::monotonicSeconds();
}

} // namespace

// One read may end in the middle of a line or bring several. True therefore means that bytes came,
// not that a line was completed, and callers check lines_ or latest_ themselves.
bool RecordedRevolutions::take(double seconds) {
    if (fd_ < 0)
        return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, int(seconds * 1000)) <= 0)
        return false;
    char buffer[4096];
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0)
        return false; // nothing, or the program has ended and closed its end
    partial_.append(buffer, std::size_t(got));
    for (std::size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
        std::string line = partial_.substr(0, nl);
        partial_.erase(0, nl + 1);
        ++lines_;
        // The 13 is the length of " revolutions=". A line without that field still counts in
        // lines_ but leaves latest_ as it was.
        std::size_t at = line.find(" revolutions=");
        if (at != std::string::npos)
            latest_ = std::strtol(line.c_str() + at + 13, nullptr, 10);
    }
    return true;
}

long RecordedRevolutions::latest() {
    while (take(0)) {
    }
    return latest_;
}

long RecordedRevolutions::next(double seconds) {
    latest();
    // A line begun before this call is not one printed after it.
    long wanted = lines_ + (partial_.empty() ? 1 : 2);
    // With 7 lines read and an eighth begun, wanted is 9; with nothing begun it is 8.
    for (auto end = after(seconds); lines_ < wanted;) {
        double left = secondsUntil(end);
        if (left <= 0 || !take(left))
            return -1;
    }
    return latest_;
}

long RecordedRevolutions::waitFor(long count, double seconds) {
    latest();
    // Running out of time is not marked: the count returned is then below `count`, which the
    // caller has to compare.
    for (auto end = after(seconds); latest_ < count;) {
        double left = secondsUntil(end);
        if (left <= 0 || !take(left))
            break;
    }
    return latest_;
}

bool RecordedRevolutions::stillFor(double seconds) {
    auto end = after(seconds);
    // The wait for the first line uses up part of the same `seconds`, as `end` was set before it.
    long first = next(seconds);
    if (first < 0)
        return true; // not a line: nothing turned, and nothing printed either
    for (;;) {
        double left = secondsUntil(end);
        if (left <= 0 || !take(left))
            return latest_ == first;
        if (latest_ != first)
            return false;
    }
}

} // namespace testsupport
