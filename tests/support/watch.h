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

// The revolutions counted in the program's record (--print: a line a second while it turns,
// each with revolutions=N), read from the pipe on its standard output as the lines come.
// Lines come only between revolutions, so a count is bound to a moment by when its line was
// read: what came before a call was printed before it.
class RecordedRevolutions {
  public:
    explicit RecordedRevolutions(int fd) : fd_(fd) {}
    // The count of the latest line read, after taking what has arrived; -1 before any line.
    long latest();
    // The count of the first line printed after this call: at least every revolution that ended
    // before it. -1 when none came within `seconds`.
    long next(double seconds);
    // Waits up to `seconds` for a line that counts at least `count`; the latest count.
    long waitFor(long count, double seconds);
    // True when every line printed within `seconds` of this call counts what the first of them
    // counts (or none came): lines go on once a second while nothing turns, and a motor that
    // went on turning for more than a second of them would have counted more.
    bool stillFor(double seconds);

  private:
    // Takes what has arrived, waiting up to `seconds` for it; false when nothing came.
    bool take(double seconds);

    int fd_;
    std::string partial_; // the start of a line still on its way
    long lines_ = 0;      // complete lines read
    long latest_ = -1;
};

} // namespace testsupport
