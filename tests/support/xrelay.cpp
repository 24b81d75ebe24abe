// SPDX-License-Identifier: MIT
#include "xrelay.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace testsupport {
namespace {

// The local address of display N in the abstract namespace, which the X library tries first.
sockaddr_un addressOf(int number, socklen_t* length) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    std::memcpy(addr.sun_path + 1, path.data(), path.size());
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    return addr;
}

int connectTo(int number) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length;
    sockaddr_un addr = addressOf(number, &length);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Pair {
    int client, server;
    bool clientOpen = true; // what the client sends is still read
    bool serverOpen = true;
    bool shut = false; // shut for reading
};

// Moves what one side has to the other; false once the side has hung up.
bool pass(int from, int to) {
    char buf[65536];
    ssize_t n = read(from, buf, sizeof buf);
    for (ssize_t done = 0; n > 0 && done < n;) {
        ssize_t w = write(to, buf + done, size_t(n - done));
        if (w <= 0)
            return false;
        done += w;
    }
    return n > 0;
}

} // namespace

XRelay::XRelay(const std::string& target) {
    targetNumber_ = std::atoi(target.c_str() + 1);
    for (int number = 300; number < 400 && listener_ < 0; ++number) {
        if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0)
            continue;
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length;
        sockaddr_un addr = addressOf(number, &length);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0 &&
            listen(fd, 4) == 0) {
            listener_ = fd;
            display_ = std::string(":").append(std::to_string(number));
        } else if (fd >= 0) {
            close(fd);
        }
    }
    if (listener_ >= 0)
        thread_ = std::thread([this] { run(); });
}

XRelay::~XRelay() {
    quit_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        close(listener_);
}

void XRelay::run() {
    std::vector<Pair> pairs;
    while (!quit_) {
        // The client's side is shut for reading at once: what it wrote before is still passed on
        // (a shut socket gives out what it holds), every write after it breaks.
        if (stopReading_)
            for (Pair& p : pairs)
                if (!p.shut) {
                    shutdown(p.client, SHUT_RD);
                    p.shut = true;
                }
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        for (const Pair& p : pairs) {
            fds.push_back({p.serverOpen ? p.server : -1, POLLIN, 0});
            fds.push_back({p.clientOpen ? p.client : -1, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            int server = client >= 0 ? connectTo(targetNumber_) : -1;
            if (server >= 0)
                pairs.push_back({client, server});
            else if (client >= 0)
                close(client);
        }
        for (std::size_t i = 0; i < fds.size() / 2; ++i) {
            Pair& p = pairs[i];
            if (fds[1 + 2 * i + 1].revents & (POLLIN | POLLHUP))
                p.clientOpen = pass(p.client, p.server);
            if ((fds[1 + 2 * i].revents & (POLLIN | POLLHUP)) && !pass(p.server, p.client)) {
                p.serverOpen = false;
                shutdown(p.client, SHUT_WR);
            }
        }
    }
    for (const Pair& p : pairs) {
        close(p.client);
        close(p.server);
    }
}

} // namespace testsupport
