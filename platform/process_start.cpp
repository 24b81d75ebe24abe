// SPDX-License-Identifier: MIT
// What the process needs before it opens anything: the three standard descriptors open, and
// writes to a lost connection reported as errors instead of killing the process.
#include "winsys_display.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
unsigned g_reopened = 0; // bit n: descriptor n was closed at start and now leads to /dev/null
}

void PlatformPrepareProcess() {
    // A descriptor 0, 1 or 2 left closed by the parent would go to the next file or socket
    // opened, the X connection among them, and every message on stderr would then be written
    // into the protocol stream. /dev/null takes their places first.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            continue;
        int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) { // a lower one was open after all: keep the order
            if (dup2(opened, fd) == fd)
                g_reopened |= 1u << fd;
            close(opened);
        } else if (opened == fd) {
            g_reopened |= 1u << fd;
        }
    }
    // A write to a connection the server has dropped then fails with EPIPE and goes the way of
    // every other loss of the display (the I/O error handler's message and status), instead of
    // ending the process silently.
    std::signal(SIGPIPE, SIG_IGN);
    // A write past the file size limit (ulimit -f) then fails with EFBIG, and the program ends
    // in order, instead of being killed in the middle of a line.
    std::signal(SIGXFSZ, SIG_IGN);
}

BOOL PlatformReopenedDescriptor(int fd) {
    return fd >= 0 && fd <= 2 && (g_reopened & (1u << fd)) ? TRUE : FALSE;
}
