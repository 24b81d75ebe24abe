// SPDX-License-Identifier: MIT
#include "xproxy.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {
namespace {

constexpr int kFirstDisplay = 400; // far above the numbers private servers pick for themselves

int connectUnix(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

// One client connection and its connection to the server.
struct XProxy::Link {
    int client = -1, server = -1;
    bool counted = false; // the first client: the one whose protocol is counted
};

XProxy::XProxy(const std::string& server) : server_(server) {
    if (server.size() < 2 || server[0] != ':') {
        error_ = "the proxy forwards to a local display \":N\" only";
        return;
    }
    mkdir("/tmp/.X11-unix", 01777);
    for (int n = kFirstDisplay; n < kFirstDisplay + 200 && listenFd_ < 0; ++n) {
        // The lock file is how X servers share out display numbers; hold it like one.
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        int lockFd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (lockFd < 0)
            continue;
        char pid[16];
        int len = std::snprintf(pid, sizeof pid, "%10d\n", int(getpid()));
        writeAll(lockFd, reinterpret_cast<unsigned char*>(pid), std::size_t(len));
        close(lockFd);
        std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
        unlink(path.c_str()); // a stale socket of a display nobody holds any more
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(fd, 8) != 0) {
            if (fd >= 0)
                close(fd);
            unlink(lock.c_str());
            continue;
        }
        listenFd_ = fd;
        socketPath_ = path;
        lockPath_ = lock;
        display_ = std::string(":").append(std::to_string(n));
    }
    if (listenFd_ < 0 || pipe2(wakeFds_, O_CLOEXEC) != 0) {
        error_ = "the proxy found no free display number";
        display_.clear();
        return;
    }
    thread_ = std::thread([this] { run(); });
}

XProxy::~XProxy() {
    stop_ = true;
    if (wakeFds_[1] >= 0)
        (void)!write(wakeFds_[1], "x", 1);
    if (thread_.joinable())
        thread_.join();
    for (Link* link : links_) {
        close(link->client);
        close(link->server);
        delete link;
    }
    for (int fd : {listenFd_, wakeFds_[0], wakeFds_[1]})
        if (fd >= 0)
            close(fd);
    if (!socketPath_.empty())
        unlink(socketPath_.c_str());
    if (!lockPath_.empty())
        unlink(lockPath_.c_str());
}

XProxy::Tally XProxy::tally() {
    std::lock_guard<std::mutex> hold(mutex_);
    return tally_;
}

std::vector<XProxy::Tally> XProxy::copiesInto(std::uint32_t window) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = copies_.find(window);
    return it == copies_.end() ? std::vector<Tally>{} : it->second;
}

std::map<int, long> XProxy::requestsByOpcode() {
    std::lock_guard<std::mutex> hold(mutex_);
    return opcodes_;
}

void XProxy::run() {
    while (!stop_) {
        std::vector<pollfd> fds{{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        std::vector<Link*> links;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            links = links_;
        }
        for (Link* link : links) {
            fds.push_back({link->client, POLLIN, 0});
            fds.push_back({link->server, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN) {
            int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            int server = connectUnix("/tmp/.X11-unix/X" + server_.substr(1));
            if (client >= 0 && server >= 0) {
                std::lock_guard<std::mutex> hold(mutex_);
                links_.push_back(new Link{client, server, links_.empty()});
            } else {
                if (client >= 0)
                    close(client);
                if (server >= 0)
                    close(server);
            }
        }
        for (std::size_t i = 0; i < links.size(); ++i) {
            bool open = true;
            if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))
                open = pump(*links[i], true);
            if (open && (fds[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)))
                pump(*links[i], false);
        }
    }
}

// Moves what one side has sent to the other; a side that has closed closes the other too, and
// the link is gone (false).
bool XProxy::pump(Link& link, bool fromClient) {
    unsigned char buffer[65536];
    int from = fromClient ? link.client : link.server, to = fromClient ? link.server : link.client;
    ssize_t n = read(from, buffer, sizeof buffer);
    if (n <= 0) {
        if (n < 0 && errno == EINTR)
            return true;
        shutdown(to, SHUT_WR);
        std::lock_guard<std::mutex> hold(mutex_);
        for (auto it = links_.begin(); it != links_.end(); ++it)
            if (*it == &link) {
                links_.erase(it);
                break;
            }
        close(link.client);
        close(link.server);
        delete &link;
        return false;
    }
    if (link.counted) {
        // Counted before forwarding: a request is on the tally before its answer can come back.
        std::lock_guard<std::mutex> hold(mutex_);
        if (fromClient)
            clientBytes(buffer, std::size_t(n));
        else
            serverBytes(buffer, std::size_t(n));
    }
    writeAll(to, buffer, std::size_t(n));
    return true;
}

namespace {

std::uint32_t card16(const unsigned char* p, bool big) {
    return big ? std::uint32_t(p[0] << 8 | p[1]) : std::uint32_t(p[1] << 8 | p[0]);
}
std::uint32_t card32(const unsigned char* p, bool big) {
    return big ? (card16(p, true) << 16 | card16(p + 2, true))
               : (card16(p + 2, false) << 16 | card16(p, false));
}

} // namespace

// The client's stream: the setup block, then requests, each with its length in 4-byte units
// (0 there means a 32-bit length follows: a big request).
void XProxy::clientBytes(const unsigned char* data, std::size_t size) {
    if (replySeen_) {
        ++tally_.roundTrips;
        replySeen_ = false;
    }
    fromClient_.insert(fromClient_.end(), data, data + size);
    std::size_t at = 0;
    while (true) {
        const unsigned char* p = fromClient_.data() + at;
        std::size_t left = fromClient_.size() - at;
        std::size_t length = 0;
        if (!clientSetupDone_) {
            if (left < 12)
                break;
            bigEndian_ = p[0] == 'B';
            auto pad = [](std::uint32_t v) { return std::size_t((v + 3) & ~3u); };
            length = 12 + pad(card16(p + 6, bigEndian_)) + pad(card16(p + 8, bigEndian_));
            if (left < length)
                break;
            clientSetupDone_ = true;
        } else {
            if (left < 4)
                break;
            length = std::size_t(card16(p + 2, bigEndian_)) * 4;
            if (length == 0) {
                if (left < 8)
                    break;
                length = std::size_t(card32(p + 4, bigEndian_)) * 4;
            }
            if (length < 4 || left < length)
                break;
            ++tally_.requests;
            ++opcodes_[p[0]];
            constexpr int kCopyArea = 62;
            if (p[0] == kCopyArea && length >= 28)
                copies_[card32(p + 8, bigEndian_)].push_back(tally_);
            noteRequest(p, length);
        }
        at += length;
    }
    fromClient_.erase(fromClient_.begin(), fromClient_.begin() + long(at));
}

// The server's stream: the setup reply, then 32-byte errors, replies and events; replies and
// generic events carry more 4-byte units after their first 32 bytes.
void XProxy::serverBytes(const unsigned char* data, std::size_t size) {
    fromServer_.insert(fromServer_.end(), data, data + size);
    std::size_t at = 0;
    while (true) {
        const unsigned char* p = fromServer_.data() + at;
        std::size_t left = fromServer_.size() - at;
        std::size_t length = 0;
        if (!serverSetupDone_) {
            if (left < 8)
                break;
            length = 8 + std::size_t(card16(p + 6, bigEndian_)) * 4;
            if (left < length)
                break;
            serverSetupDone_ = true;
            replySeen_ = true; // the client waited for the answer to its setup
        } else {
            if (left < 32)
                break;
            constexpr int kReply = 1, kGenericEvent = 35;
            int type = p[0] & 0x7F;
            length = 32;
            if (type == kReply || type == kGenericEvent)
                length += std::size_t(card32(p + 4, bigEndian_)) * 4;
            if (left < length)
                break;
            if (type == kReply)
                replySeen_ = true;
            constexpr int kKeymapNotify = 11; // the one message without a sequence number
            if (type > kReply)
                ++events_[type];
            if (type != kKeymapNotify)
                noteAnswered(std::uint16_t(card16(p + 2, bigEndian_)));
        }
        at += length;
    }
    fromServer_.erase(fromServer_.begin(), fromServer_.begin() + long(at));
}

// A drawing request names its destination drawable first (CopyArea and CopyPlane second,
// after their source); the first one into a drawable since the last copy from it opens a frame.
void XProxy::noteRequest(const unsigned char* p, std::size_t length) {
    constexpr int kChangeGC = 56, kSetClipRectangles = 59, kCopyArea = 62, kCopyPlane = 63;
    constexpr int kPolyPoint = 64, kPutImage = 72;
    int opcode = p[0];
    bool copy = opcode == kCopyArea || opcode == kCopyPlane;
    if ((copy || (opcode >= kPolyPoint && opcode <= kPutImage)) && length >= 12) {
        std::uint32_t target = card32(p + (copy ? 8 : 4), bigEndian_);
        if (!drawStart_.count(target)) {
            long pending = 0;
            for (const auto& [sequence, op] : unanswered_)
                if (op != kChangeGC && op != kSetClipRectangles)
                    ++pending;
            drawStart_[target] = pending;
        }
        if (copy && length >= 28) {
            std::uint32_t source = card32(p + 4, bigEndian_);
            auto it = drawStart_.find(source);
            drawStarts_[target].push_back(it == drawStart_.end() ? -1 : it->second);
            if (it != drawStart_.end())
                drawStart_.erase(it);
        }
    }
    unanswered_.emplace_back(++sequence_, std::uint8_t(opcode));
}

// Every request up to `sequence` (16 bits that wrap) has been carried out.
void XProxy::noteAnswered(std::uint16_t sequence) {
    auto done = [sequence](const std::pair<std::uint16_t, std::uint8_t>& r) {
        return std::int16_t(std::uint16_t(sequence - r.first)) >= 0;
    };
    unanswered_.erase(std::remove_if(unanswered_.begin(), unanswered_.end(), done),
                      unanswered_.end());
}

std::map<int, long> XProxy::eventsByType() {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
}

std::vector<long> XProxy::unansweredAtDrawStarts(std::uint32_t window) {
    std::lock_guard<std::mutex> hold(mutex_);
    return drawStarts_[window];
}

} // namespace testsupport
