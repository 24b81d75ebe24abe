// SPDX-License-Identifier: MIT
// The server's identity and, on a local socket, its process. The kernel names the peer of a
// Unix socket (SO_PEERCRED), but that is only the process that made the listening socket: a
// relay in between (an ssh or a proxy on a local socket) is named instead of the server, and so
// is a launcher that made the socket and handed it to the server it started. So the peer is
// taken for the server only when the server, asked through X-Resource, names this very process
// as the client at its end of the connection (no relay in between), and the peer is not seen to
// lack the socket at the other end of ours (no launcher). Start at serverPid.
#include "x11/server.h"

#include "x11/display.h"

#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Last: it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace x11 {
namespace {

// X-Resource 1.2's QueryClientIds, asking for one client's pid.
constexpr CARD8 kQueryClientIds = 4;
constexpr CARD32 kClientPidMask = 1u << 1;
constexpr CARD32 kMostReplyWords = 1024; // far more than one client's ids can take

struct ClientIdsRequest {
    CARD8 reqType;    // the extension's major opcode
    CARD8 resReqType; // kQueryClientIds
    CARD16 length;    // in 4-byte units
    CARD32 numSpecs;
    CARD32 client; // any resource id of the client asked about
    CARD32 mask;
};
struct ClientIdsReply {
    BYTE type;
    BYTE pad1;
    CARD16 sequenceNumber;
    CARD32 length; // 4-byte units after these 32 bytes
    CARD32 numIds;
    CARD32 pad[5];
};
static_assert(sizeof(ClientIdsRequest) == 16 && sizeof(ClientIdsReply) == 32);

struct PidQuestion {
    int opcode;
    long pid = -1; // the server's answer; -1: none
};

// The ids come as (client, mask, length in bytes, value...) records.
long pidOfIds(const std::vector<CARD32>& words, CARD32 count) {
    std::size_t at = 0;
    for (CARD32 n = 0; n < count && at + 3 <= words.size(); ++n) {
        CARD32 mask = words[at + 1], bytes = words[at + 2];
        std::size_t valueWords = bytes / 4;
        if (at + 3 + valueWords > words.size())
            break;
        if ((mask & kClientPidMask) && bytes == 4)
            return long(words[at + 3]);
        at += 3 + valueWords;
    }
    return -1;
}

void askClientPid(PidQuestion* question) {
    Display* dpy = display();
    LockDisplay(dpy);
    auto* req = static_cast<ClientIdsRequest*>(
        _XGetRequest(dpy, CARD8(question->opcode), sizeof(ClientIdsRequest)));
    req->resReqType = kQueryClientIds;
    req->numSpecs = 1;
    req->client = CARD32(dpy->resource_base); // this connection's own range of ids
    req->mask = kClientPidMask;
    ClientIdsReply rep;
    if (_XReply(dpy, reinterpret_cast<xReply*>(&rep), 0, xFalse)) {
        if (rep.length <= kMostReplyWords) {
            std::vector<CARD32> words(rep.length);
            _XRead(dpy, reinterpret_cast<char*>(words.data()), long(rep.length) * 4);
            question->pid = pidOfIds(words, rep.numIds);
        } else {
            _XEatDataWords(dpy, rep.length);
        }
    }
    UnlockDisplay(dpy);
    SyncHandle();
}

// The pid the server has for this connection's client: the peer of its end of the socket.
// -1 when it cannot tell (no X-Resource, or one older than 1.2, which refuses the request: that
// error is expected and dropped). Two round trips.
long pidSeenByServer() {
    Display* dpy = display();
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (!XQueryExtension(dpy, "X-Resource", &opcode, &firstEvent, &firstError))
        return -1;
    PidQuestion question{opcode};
    ignoreErrorOf(NextRequest(dpy));
    askClientPid(&question);
    return question.pid;
}

// The inode of the socket at the other end of the Unix socket fd, asked of the kernel's socket
// diagnostics; 0 when it does not tell.
ino_t otherEndInode(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return 0;
    int link = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (link < 0)
        return 0;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = AF_UNIX;
    ask.request.udiag_states = ~0u;
    ask.request.udiag_ino = std::uint32_t(st.st_ino);
    ask.request.udiag_show = UDIAG_SHOW_PEER;
    ask.request.udiag_cookie[0] = ask.request.udiag_cookie[1] = INET_DIAG_NOCOOKIE;
    alignas(nlmsghdr) char answer[1024];
    ssize_t got = -1;
    if (send(link, &ask, sizeof ask, 0) == ssize_t(sizeof ask))
        got = recv(link, answer, sizeof answer, 0);
    close(link);
    auto* header = reinterpret_cast<nlmsghdr*>(answer);
    if (got < 0 || !NLMSG_OK(header, std::size_t(got)) || header->nlmsg_type != SOCK_DIAG_BY_FAMILY)
        return 0;
    auto* message = static_cast<unix_diag_msg*>(NLMSG_DATA(header));
    int left = int(header->nlmsg_len) - int(NLMSG_LENGTH(sizeof *message));
    for (auto* attr = reinterpret_cast<rtattr*>(message + 1); RTA_OK(attr, left);
         attr = RTA_NEXT(attr, left))
        if (attr->rta_type == UNIX_DIAG_PEER && RTA_PAYLOAD(attr) >= sizeof(std::uint32_t))
            return ino_t(*static_cast<std::uint32_t*>(RTA_DATA(attr)));
    return 0;
}

} // namespace

int holdsOtherEnd(int pid, int fd) {
    ino_t inode = otherEndInode(fd);
    if (inode == 0)
        return -1;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/fd", pid);
    DIR* dir = opendir(path);
    if (!dir)
        return -1; // another user's process
    char wanted[48];
    std::snprintf(wanted, sizeof wanted, "socket:[%llu]", static_cast<unsigned long long>(inode));
    int held = 0;
    while (dirent* entry = readdir(dir)) {
        char link[PATH_MAX + 64], target[64] = {};
        std::snprintf(link, sizeof link, "%s/%s", path, entry->d_name);
        ssize_t n = readlink(link, target, sizeof target - 1);
        if (n > 0 && std::strcmp(target, wanted) == 0) {
            held = 1;
            break;
        }
    }
    closedir(dir);
    return held;
}

bool serverIdentity(ServerIdentity* out) {
    Display* dpy = display();
    if (!dpy)
        return false;
    out->display = DisplayString(dpy);
    out->vendor = ServerVendor(dpy);
    out->release = std::uint32_t(VendorRelease(dpy));
    return true;
}

int serverPid() {
    Display* dpy = display();
    if (!dpy)
        return 0;
    int fd = ConnectionNumber(dpy);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.ss_family != AF_UNIX)
        return 0; // a TCP connection: the server may be on another machine
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0)
        return 0;
    if (pidSeenByServer() != long(getpid()))
        return 0; // the server's client is another process: a relay stands in between
    if (holdsOtherEnd(int(peer.pid), fd) == 0)
        return 0; // the peer only made the listening socket; the server is another process
    return int(peer.pid);
}

} // namespace x11
