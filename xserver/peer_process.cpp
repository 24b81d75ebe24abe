// SPDX-License-Identifier: MIT
// The peer of a connection (see peer_process.h).
#include "peer_process.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace xserver {
namespace {

// An IPv4 address and port as /proc/net/tcp writes them: the address's four bytes as one
// number in this machine's byte order, the port as a number, both in hexadecimal.
std::string procAddress(const sockaddr_in& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X:%04X", unsigned(a.sin_addr.s_addr),
                  unsigned(ntohs(a.sin_port)));
    return text;
}

// The inode of the TCP socket whose own address is `local` and whose peer is `remote`; "" when
// there is none.
std::string tcpInode(const std::string& local, const std::string& remote) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, own, peer, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> own >> peer >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        if (own == local && peer == remote)
            return inode;
    }
    return "";
}

bool isNumber(const char* name) {
    return *name && std::strspn(name, "0123456789") == std::strlen(name);
}

// The first process that has a file open that links to `target` ("socket:[INODE]").
pid_t holderOf(const std::string& target) {
    DIR* processes = opendir("/proc");
    if (!processes)
        return -1;
    pid_t found = -1;
    while (dirent* p = readdir(processes)) {
        if (!isNumber(p->d_name))
            continue;
        std::string fds = std::string("/proc/") + p->d_name + "/fd";
        DIR* open = opendir(fds.c_str());
        if (!open)
            continue; // gone, or not ours to look into
        while (dirent* f = readdir(open)) {
            char link[64];
            ssize_t n = readlink((fds + "/" + f->d_name).c_str(), link, sizeof link - 1);
            if (n > 0 && target.compare(0, std::string::npos, link, std::size_t(n)) == 0) {
                found = pid_t(std::atol(p->d_name));
                break;
            }
        }
        closedir(open);
        if (found > 0)
            break;
    }
    closedir(processes);
    return found;
}

} // namespace

pid_t peerProcess(int fd) {
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0)
        return -1;
    if (local.ss_family == AF_UNIX) {
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
            return -1;
        return credentials.pid > 0 ? credentials.pid : -1;
    }
    if (local.ss_family != AF_INET ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
        return -1;
    sockaddr_in own{}, other{};
    std::memcpy(&own, &local, sizeof own);
    std::memcpy(&other, &peer, sizeof other);
    // The peer's socket is the one whose own address is our peer's and whose peer is us.
    std::string inode = tcpInode(procAddress(other), procAddress(own));
    return inode.empty() ? -1 : holderOf("socket:[" + inode + "]");
}

std::string processName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace xserver
