// SPDX-License-Identifier: MIT
// What the X server says went wrong during the rounds, where it bears on the figures. A runner
// whose window or pixmap another client destroyed sends requests that fail, and its frames would
// then time failures, not drawing. So errors on the peers' connection during a runner's turn,
// and errors that name a drawable gone (BadDrawable, BadPixmap) on the program's connection
// during the program's turn, are noted against that runner for the run to end on. Every other
// error goes on to the handler installed before (the window system's), as before. The loss of
// any connection ends the run through the run's own ending, which reports what was measured.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace bench {

struct XFault {
    int runner = -1;            // whose turn it was
    int code = 0;               // the X error code
    int request = 0;            // the major opcode of the failed request
    unsigned long resource = 0; // the resource it names
    std::string text;           // the error as the server's error database names it
};

// Installs the handlers over those the window system installed when its display opened, once
// it has: `peers` is the peers' connection, `programRunner` the program's runner number, and
// `onLost`, which must not return, is called when a connection is lost.
void watchXFaults(Display* peers, int programRunner, void (*onLost)());
// Whose turn it is from now: a runner's number, or -1 between turns.
void setTurnOf(int runner);
// The first fault noted since the last call, if one was. Errors on the peers' connection that
// name its resource are dropped from then on: freeing what is gone fails too.
std::optional<XFault> takeXFault();

} // namespace bench
