// SPDX-License-Identifier: MIT
// Who is at the other end of a connection on this machine, so that a relay can say which
// program each connection it passed on belonged to, rather than guess it from their order.
#pragma once

#include <string>
#include <sys/types.h>

namespace xserver {

// The process holding the other end of a connected socket: for a unix socket the kernel's
// credentials of the peer (SO_PEERCRED); for TCP over IPv4 on this machine, the process that
// has the peer's socket open, found by its address in /proc/net/tcp and its inode among the
// processes' open files. -1 when that cannot be told: a peer on another machine, a process of
// another user whose files may not be read, or a peer that has gone already.
pid_t peerProcess(int fd);

// The name the kernel keeps for a process (/proc/PID/comm), "" when it has gone.
std::string processName(pid_t pid);

} // namespace xserver
