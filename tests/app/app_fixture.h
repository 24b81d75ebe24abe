// SPDX-License-Identifier: MIT
// The built program run on a test X server and watched from outside: its main window and
// controls found by name and place, its readout writes counted, its X resources and memory
// read, and the About box opened and closed with real keys.
#pragma once

#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "display_env.h"
#include "process.h"
#include "watch.h"
#include "xinput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace app {

inline const std::string kTitle = "Torvane for Windows";

// The main window's controls in the order its template makes them (the X stacking order).
enum Control { PICTURE = 0, FASTEST = 7, AVERAGE = 8, CURRENT = 9, ABOUT = 10, EXIT = 11 };

inline void sleepFor(double seconds) {
    timespec t{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
    nanosleep(&t, nullptr);
}

class Program {
  public:
    explicit Program(const std::string& display = testsupport::displayName(),
                     const std::vector<std::string>& env = {},
                     const std::vector<int>& closedDescriptors = {})
        : process_({TORVANE_EXE}, display, env, closedDescriptors),
          x_(std::make_unique<testsupport::XClient>(display.c_str())) {}

    // Waits for the main window and until every readout shows a figure (ten revolutions), with
    // the pointer moved onto the window: from then on each of the program's windows has drawn
    // its text once and the arrow cursor is made, so the X resources the program keeps are all
    // there.
    bool start(double seconds = 10) {
        main_ = x_->waitForWindow(kTitle, seconds, process_.pid());
        if (!main_)
            return false;
        controls_ = x_->children(main_);
        if (controls_.size() != 12)
            return false;
        current_ = std::make_unique<testsupport::TextWrites>(x_->display(), controls_[CURRENT]);
        if (!revolutionsAfter(0, 1, seconds))
            return false;
        x_->movePointer(main_, 2, 2);
        for (double waited = 0; waited < seconds; waited += 0.005) {
            if (!x_->name(controls_[FASTEST]).empty())
                return true;
            sleepFor(0.005);
        }
        return false;
    }

    // Waits until the Current readout has changed `more` further times after `count` changes
    // (each change ends a revolution; a revolution as fast as the one before shows none); false
    // on timeout.
    bool revolutionsAfter(long count, long more, double seconds = 10) {
        return current_->waitFor(count + more, seconds) >= count + more;
    }
    long revolutions() { return current_->poll(); }

    // The About box: a second top-level window of this process with the same title.
    Window aboutBox() {
        for (Window w : x_->topLevels())
            if (w != main_ && x_->name(w) == kTitle && isOurs(w) && viewable(w))
                return w;
        return 0;
    }
    bool waitForAbout(bool open, double seconds = 5) {
        for (double waited = 0; waited < seconds; waited += 0.005) {
            if ((aboutBox() != 0) == open)
                return true;
            sleepFor(0.005);
        }
        return false;
    }

    // The program's X resources in a quiet moment: with the About box open, the revolution in
    // progress waits between two frames and holds no drawing context.
    std::map<std::string, int> quietResources(long* residentKb = nullptr) {
        std::map<std::string, int> out;
        x_->key(XK_a, {XK_Alt_L});
        if (!waitForAbout(true))
            return out;
        sleepFor(0.05);
        out = testsupport::clientResources(x_->display(), main_);
        if (residentKb)
            *residentKb = testsupport::residentKb(process_.pid());
        x_->key(XK_Return);
        waitForAbout(false);
        return out;
    }

    Window control(Control c) const { return controls_[std::size_t(c)]; }
    Window mainWindow() const { return main_; }
    testsupport::Process& process() { return process_; }
    testsupport::XClient& x() { return *x_; }
    // Closes our connection to the server (before a test kills it).
    void disconnect() {
        current_.reset();
        x_.reset();
    }

  private:
    bool isOurs(Window w) {
        Atom atom = XInternAtom(x_->display(), "_NET_WM_PID", False);
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        long pid = 0;
        if (XGetWindowProperty(x_->display(), w, atom, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                               &after, &data) == Success &&
            data && n == 1)
            pid = long(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid == process_.pid();
    }
    bool viewable(Window w) {
        XWindowAttributes wa;
        return XGetWindowAttributes(x_->display(), w, &wa) && wa.map_state == IsViewable;
    }

    testsupport::Process process_;
    std::unique_ptr<testsupport::XClient> x_;
    Window main_ = 0;
    std::vector<Window> controls_;
    std::unique_ptr<testsupport::TextWrites> current_;
};

} // namespace app
