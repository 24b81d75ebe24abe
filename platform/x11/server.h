// SPDX-License-Identifier: MIT
// What the layer can tell of the X server beyond drawing on it: the name the server gives
// itself, and on a local socket the process that is the server, for where it runs.
#pragma once

#include <cstdint>

namespace x11 {

// The display as opened and the server as it named itself when the connection was made; the
// strings live as long as the connection.
struct ServerIdentity {
    const char* display;   // the display's name (":5", "host:0.0")
    const char* vendor;    // the server's vendor string
    std::uint32_t release; // the vendor's release number
};
bool serverIdentity(ServerIdentity* out); // false while no display is open

// The pid of the X server, when the connection is a local socket and its other end is the
// server itself; 0 when that is not known. Asked of the kernel and of the server (two round
// trips): callers keep the answer.
int serverPid();

// Whether process `pid` holds a descriptor of the socket at the other end of the Unix socket
// `fd`: 1 yes, 0 no, -1 when the kernel does not tell (or the process's descriptors cannot be
// read).
int holdsOtherEnd(int pid, int fd);

} // namespace x11
