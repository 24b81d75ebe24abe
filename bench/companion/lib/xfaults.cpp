// SPDX-License-Identifier: MIT
// The X faults of a run (see xfaults.h). Xlib has one error handler for all connections, so
// this one looks at the connection an error came on and passes on what it does not keep.
#include "xfaults.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace bench {
namespace {

Display* g_peers = nullptr;
int g_programRunner = -1;
int g_turn = -1;
void (*g_onLost)() = nullptr;
XErrorHandler g_next = nullptr;
std::optional<XFault> g_fault;
std::vector<unsigned long> g_gone; // resources of faults taken: what is freed of them fails too

// Whether the error is one the run ends on: anything the peers' requests bring in a peer's
// turn (each frame ends with a round trip, so its errors come within it); on the program's
// connection a drawable gone in its turn, and nothing else: the window system expects and
// drops some errors of its own (a focus request to a window just gone).
bool endsTheRun(Display* dpy, const XErrorEvent& e) {
    if (g_turn < 0)
        return false;
    if (dpy == g_peers)
        return g_turn != g_programRunner;
    return g_turn == g_programRunner && (e.error_code == BadDrawable || e.error_code == BadPixmap);
}

int onError(Display* dpy, XErrorEvent* e) {
    if (dpy == g_peers && std::find(g_gone.begin(), g_gone.end(), e->resourceid) != g_gone.end())
        return 0; // a peer giving back the window or pixmap that is gone
    if (endsTheRun(dpy, *e)) {
        if (!g_fault) {
            char text[128] = "";
            XGetErrorText(dpy, e->error_code, text, sizeof text);
            g_fault = XFault{g_turn, e->error_code, e->request_code, e->resourceid, text};
        }
        if (dpy == g_peers)
            return 0; // told once, by the run
    }
    return g_next ? g_next(dpy, e) : 0;
}

int onIoError(Display*) {
    if (g_onLost)
        g_onLost();
    std::_Exit(3);
}

} // namespace

void watchXFaults(Display* peers, int programRunner, void (*onLost)()) {
    g_peers = peers;
    g_programRunner = programRunner;
    g_onLost = onLost;
    XErrorHandler before = XSetErrorHandler(onError);
    if (before != onError)
        g_next = before;
    XSetIOErrorHandler(onIoError);
}

void setTurnOf(int runner) {
    g_turn = runner;
}

std::optional<XFault> takeXFault() {
    std::optional<XFault> f = g_fault;
    g_fault.reset();
    if (f)
        g_gone.push_back(f->resource);
    return f;
}

} // namespace bench
