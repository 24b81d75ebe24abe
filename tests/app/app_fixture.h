// SPDX-License-Identifier: MIT
// The built program run on a test X server and watched from outside: its main window and
// controls found by name and place, its revolutions counted by its own printed record, its X
// resources and memory read, and the About box opened and closed with real keys.
#pragma once

#include <gtest/gtest.h> // before any X header: Xlib defines Bool and Status as macros

#include "display_env.h"
#include "process.h"
#include "watch.h"
#include "xinput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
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

// The program runs with `options` and --print, its record read through a pipe, unless its
// standard output is among the descriptors closed at its start; it then has no count of
// revolutions.
class Program {
  public:
    explicit Program(const std::string& display = testsupport::displayName(),
                     const std::vector<std::string>& env = {},
                     const std::vector<int>& closedDescriptors = {},
                     const std::vector<std::string>& options = {})
        : process_(arguments(closedDescriptors, options), display, env, closedDescriptors, true),
          x_(std::make_unique<testsupport::XClient>(display.c_str())),
          record_(process_.outputFd()) {}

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
        if (!shows(CURRENT, seconds))
            return false;
        x_->movePointer(main_, 2, 2);
        return shows(FASTEST, seconds);
    }

    // The revolutions the program has counted, as a line of its record printed after this call
    // gives them: every revolution that ended before the call, perhaps a few more. -1 when no
    // line came within `seconds` (or the program has no record).
    long revolutions(double seconds = 30) { return record_.next(seconds); }
    // Waits until a line of the record counts at least `count` + `more` revolutions; false on
    // timeout. With `count` from revolutions(), the `more` revolutions all ended after that call.
    bool revolutionsAfter(long count, long more, double seconds = 60) {
        return count >= 0 && record_.waitFor(count + more, seconds) >= count + more;
    }
    // True when the program printed no record line for `seconds` (more than one): had it gone
    // on turning for more than a second of them, a line would have come.
    bool stoodStillFor(double seconds) { return record_.stillFor(seconds); }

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
    void disconnect() { x_.reset(); }

  private:
    static std::vector<std::string> arguments(const std::vector<int>& closedDescriptors,
                                              const std::vector<std::string>& options) {
        std::vector<std::string> argv{TORVANE_EXE};
        argv.insert(argv.end(), options.begin(), options.end());
        if (std::find(closedDescriptors.begin(), closedDescriptors.end(), 1) ==
            closedDescriptors.end())
            argv.push_back("--print");
        return argv;
    }
    // Waits until control `c` shows a text.
    bool shows(Control c, double seconds) {
        for (double waited = 0; waited < seconds; waited += 0.005) {
            if (!x_->name(controls_[std::size_t(c)]).empty())
                return true;
            sleepFor(0.005);
        }
        return false;
    }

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
    testsupport::RecordedRevolutions record_;
};

} // namespace app
