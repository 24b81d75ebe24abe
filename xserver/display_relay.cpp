// SPDX-License-Identifier: MIT
// The display claim and the relay's rounds (see display_relay.h).
#include "display_relay.h"
#include "monotonic.h"
#include "peer_process.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace xserver {
namespace {

// A unix address: the path itself, or with `abstract` the same name in the abstract namespace.
socklen_t unixAddress(const std::string& path, bool abstract, sockaddr_un* addr) {
    *addr = sockaddr_un{};
    addr->sun_family = AF_UNIX;
    std::size_t at = abstract ? 1 : 0;
    std::size_t size = std::min(path.size(), sizeof addr->sun_path - 1 - at);
    std::memcpy(addr->sun_path + at, path.data(), size);
    return socklen_t(offsetof(sockaddr_un, sun_path) + at + size + (abstract ? 0 : 1));
}

int listenOn(const sockaddr* addr, socklen_t length, int domain) {
    int fd = socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && bind(fd, addr, length) == 0 && listen(fd, 16) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

int connectUnix(const std::string& path, bool abstract) {
    sockaddr_un addr;
    socklen_t length = unixAddress(path, abstract, &addr);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// The lock of display n, made exclusively with our pid in it as X servers write theirs. A lock
// whose process no longer runs is removed and made again.
bool lockDisplay(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd >= 0) {
            char pid[16];
            int len = std::snprintf(pid, sizeof pid, "%10d\n", int(getpid()));
            bool written = write(fd, pid, std::size_t(len)) == len;
            close(fd);
            if (!written)
                unlink(path.c_str());
            return written;
        }
        if (errno != EEXIST)
            return false;
        char text[16] = {};
        int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n = in >= 0 ? read(in, text, sizeof text - 1) : -1;
        if (in >= 0)
            close(in);
        long owner = n > 0 ? std::strtol(text, nullptr, 10) : 0;
        if (owner <= 0 || kill(pid_t(owner), 0) == 0 || errno != ESRCH)
            return false; // held, or not yet written by a process making it now
        unlink(path.c_str());
    }
    return false;
}

} // namespace

std::string socketOf(const std::string& display) {
    return "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
}

DisplayClaim::DisplayClaim(int first, int last, Listen how) {
    mkdir("/tmp/.X11-unix", 01777);
    for (int n = first; n <= last && number_ < 0; ++n)
        if (!take(n, how))
            release();
}

// A number is ours once its lock is and every socket of it could be made: a server started
// under -displayfd takes the lowest number whose sockets it can make and may write no lock, so
// the sockets decide as much as the lock does.
bool DisplayClaim::take(int n, Listen how) {
    std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (!lockDisplay(lock))
        return false;
    lockPath_ = lock;
    std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    sockaddr_un addr;
    socklen_t length = unixAddress(path, true, &addr);
    int fd = listenOn(reinterpret_cast<sockaddr*>(&addr), length, AF_UNIX);
    if (fd < 0)
        return false; // a live server holds the name
    listeners_.push_back(fd);
    int live = connectUnix(path, false);
    if (live >= 0) {
        close(live); // a server that listens on the path alone
        return false;
    }
    unlink(path.c_str()); // a socket left by a display that has ended
    length = unixAddress(path, false, &addr);
    fd = listenOn(reinterpret_cast<sockaddr*>(&addr), length, AF_UNIX);
    if (fd < 0)
        return false;
    listeners_.push_back(fd);
    socketPath_ = path;
    if (how == Listen::UnixAndTcp) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(6000 + n));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        fd = listenOn(reinterpret_cast<sockaddr*>(&a), sizeof a, AF_INET);
        if (fd < 0)
            return false;
        listeners_.push_back(fd);
    }
    number_ = n;
    return true;
}

void DisplayClaim::release() {
    for (int fd : listeners_)
        close(fd);
    listeners_.clear();
    if (!socketPath_.empty())
        unlink(socketPath_.c_str());
    if (!lockPath_.empty())
        unlink(lockPath_.c_str());
    socketPath_.clear();
    lockPath_.clear();
    number_ = -1;
}

DisplayClaim::~DisplayClaim() {
    release();
}

std::string DisplayClaim::display() const {
    return number_ < 0 ? std::string() : ":" + std::to_string(number_);
}

Relay::Relay(const DisplayClaim& claim, std::string target, RelayHooks& hooks)
    : Relay(claim, std::move(target), hooks, Limits{}) {}

Relay::Relay(const DisplayClaim& claim, std::string target, RelayHooks& hooks, Limits limits)
    : target_(std::move(target)), hooks_(hooks), limits_(limits), listeners_(claim.listeners()) {
    if (pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakeFds_[0] = wakeFds_[1] = -1;
}

Relay::~Relay() {
    quit_ = true;
    wake();
    if (thread_.joinable())
        thread_.join();
    closeAll();
    for (int fd : wakeFds_)
        if (fd >= 0)
            close(fd);
}

void Relay::startThread() {
    thread_ = std::thread([this] {
        while (!quit_)
            step(toolkit::monotonicNs() + 1'000'000'000);
    });
}

void Relay::stopReading() {
    stopReading_ = true;
    wake();
}

void Relay::wake() {
    if (wakeFds_[1] >= 0)
        (void)!write(wakeFds_[1], "x", 1);
}

void Relay::closeAll() {
    for (Connection& c : connections_) {
        hooks_.closed(c.number);
        close(c.up.from);
        close(c.up.to);
    }
    connections_.clear();
}

void Relay::accept(int listener) {
    int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0)
        return;
    int server = -1;
    if (int(connections_.size()) < limits_.maxConnections) {
        server = connectUnix(target_, false);
        if (server < 0)
            server = connectUnix(target_, true);
    }
    if (server < 0) {
        std::fprintf(stderr, "%s: cannot reach %s: %s\n", program_invocation_short_name,
                     target_.c_str(), std::strerror(errno));
        close(client);
        return;
    }
    int one = 1; // any delay is the hooks' to set: no coalescing of small writes on top of it
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(server, F_SETFL, O_NONBLOCK);
    Connection& c = connections_.emplace_back();
    c.number = ++accepted_;
    c.up.from = c.down.to = client;
    c.up.to = c.down.from = server;
    hooks_.opened(c.number, peerProcess(client)); // the client waits for its answer meanwhile
}

// Reads what has arrived on the pipe's source and queues it for when the hooks say.
void Relay::readInto(Connection& c, Pipe& p) {
    char buf[65536];
    ssize_t n = read(p.from, buf, sizeof buf);
    if (n > 0) {
        std::int64_t now = toolkit::monotonicNs();
        std::int64_t hold = hooks_.arrived(c.number, p.side, buf, std::size_t(n), now);
        p.queue.push_back(Chunk{now + hold, std::string(buf, std::size_t(n))});
        p.queued += std::size_t(n);
    } else if (n == 0) {
        p.ended = true;
    } else if (errno != EAGAIN && errno != EINTR) {
        c.failed = true;
    }
}

// Writes the chunks that are due; once the source has ended and all is written, passes the
// end on.
void Relay::writeDue(Connection& c, Pipe& p) {
    while (!p.queue.empty() && p.queue.front().due <= toolkit::monotonicNs()) {
        Chunk& chunk = p.queue.front();
        // MSG_NOSIGNAL: a peer that has gone fails this connection, not the whole process.
        ssize_t n = send(p.to, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent,
                         MSG_NOSIGNAL);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR)
                c.failed = true;
            return;
        }
        chunk.sent += std::size_t(n);
        p.queued -= std::size_t(n);
        if (chunk.sent < chunk.bytes.size())
            return;
        std::int64_t now = toolkit::monotonicNs();
        hooks_.passed(c.number, p.side, now - chunk.due, now);
        p.queue.pop_front();
    }
    if (p.ended && p.queue.empty() && !p.shut) {
        if (!p.holdEnd)
            shutdown(p.to, SHUT_WR);
        p.shut = true;
    }
}

short Relay::readEvents(const Pipe& p) const {
    return !p.ended && p.queued < limits_.maxQueued ? POLLIN : 0;
}

void Relay::step(std::int64_t until) {
    if (stopReading_)
        for (Connection& c : connections_)
            if (!c.stopped) {
                shutdown(c.up.from, SHUT_RD); // what it holds is still given out
                c.up.holdEnd = c.stopped = true;
            }
    std::int64_t now = toolkit::monotonicNs();
    auto writeEvents = [now](const Pipe& p) -> short {
        return !p.queue.empty() && p.queue.front().due <= now ? POLLOUT : 0;
    };
    std::vector<pollfd> fds{{wakeFds_[0], POLLIN, 0}};
    for (int fd : listeners_)
        fds.push_back({fd, POLLIN, 0});
    std::int64_t next = until;
    for (Connection& c : connections_) {
        // A socket with nothing to wait for is left out: a hung-up one would wake every round.
        short client = short(readEvents(c.up) | writeEvents(c.down));
        short server = short(readEvents(c.down) | writeEvents(c.up));
        fds.push_back({client ? c.up.from : -1, client, 0});
        fds.push_back({server ? c.up.to : -1, server, 0});
        for (const Pipe* p : {&c.up, &c.down})
            if (!p->queue.empty() && p->queue.front().due < next)
                next = p->queue.front().due;
    }
    std::int64_t wait = next > now ? next - now : 0;
    timespec t{time_t(wait / 1'000'000'000), long(wait % 1'000'000'000)};
    if (ppoll(fds.data(), fds.size(), &t, nullptr) < 0)
        return; // a signal: the caller looks at what it set
    if (fds[0].revents & POLLIN) {
        char drain[64];
        while (read(wakeFds_[0], drain, sizeof drain) > 0) {
        }
    }
    std::size_t i = 1 + listeners_.size();
    for (Connection& c : connections_) {
        const pollfd& client = fds[i++];
        const pollfd& server = fds[i++];
        if (client.revents & (POLLIN | POLLHUP | POLLERR))
            readInto(c, c.up);
        if (server.revents & (POLLIN | POLLHUP | POLLERR))
            readInto(c, c.down);
        writeDue(c, c.up);
        writeDue(c, c.down);
    }
    connections_.remove_if([this](const Connection& c) {
        if (!c.done())
            return false;
        hooks_.closed(c.number);
        close(c.up.from);
        close(c.up.to);
        return true;
    });
    for (std::size_t l = 0; l < listeners_.size(); ++l)
        if (fds[1 + l].revents & POLLIN)
            accept(listeners_[l]);
}

} // namespace xserver
