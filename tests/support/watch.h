// SPDX-License-Identifier: MIT
// Watching a running program from outside: the X resources its client holds as the server's
// X-Resource extension counts them, its resident memory, and the writes of a control's text
// (each one a change of the control's X window name, seen as PropertyNotify events).
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <string>
#include <sys/types.h>

namespace testsupport {

// Resource counts by type name ("WINDOW", "PIXMAP", "GC", ...) of the client that created
// `w`; empty when the server knows no such client.
std::map<std::string, int> clientResources(Display* dpy, Window w);
// One line per type, "WINDOW 14, PIXMAP 3, ...", for messages.
std::string describe(const std::map<std::string, int>& resources);

// VmRSS of a process in kilobytes, -1 when it cannot be read.
long residentKb(pid_t pid);

// Counts the changes of one control's text: each new text renames the control's X window.
class TextWrites {
  public:
    TextWrites(Display* dpy, Window control);
    // Takes the notifications that have arrived and returns the writes counted so far.
    long poll();
    // Waits up to `seconds` until at least `count` writes have been counted; the count reached.
    long waitFor(long count, double seconds);

  private:
    Display* dpy_;
    Window control_;
    Atom wmName_;
    long writes_ = 0;
};

} // namespace testsupport
