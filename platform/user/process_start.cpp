// SPDX-License-Identifier: MIT
// What the process needs before it opens anything: the three standard descriptors open, and
// writes to a lost connection reported as errors instead of killing the process.
#include "winsys_display.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

void PlatformPrepareProcess() {
    // A descriptor 0, 1 or 2 left closed by the parent would go to the next file or socket
    // opened, the X connection among them, and every message on stderr would then be written
    // into the protocol stream. /dev/null takes their places first.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            continue;
        int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) { // a lower one was open after all: keep the order
            dup2(opened, fd);
            close(opened);
        }
    }
    // A write to a connection the server has dropped then fails with EPIPE and goes the way of
    // every other loss of the display (the I/O error handler's message and status), instead of
    // ending the process silently.
    std::signal(SIGPIPE, SIG_IGN);
}
