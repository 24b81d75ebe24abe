// SPDX-License-Identifier: MIT
// The RECORD request counter (see request_count.h). RECORD sends what it intercepts on a
// connection of its own, which the counter reads between the runs it counts; the connection
// that controls the context is another, as the extension requires.
#include "request_count.h"

#include <X11/Xatom.h>
#include <X11/extensions/record.h>

#include <poll.h>

namespace bench {
namespace {

long windowPid(Display* dpy, Window w, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return pid;
}

Window search(Display* dpy, Window parent, Atom pidAtom, long pid, int depth) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, parent, &root, &up, &children, &n))
        return 0;
    Window found = 0;
    for (unsigned k = 0; k < n && !found; ++k)
        if (windowPid(dpy, children[k], pidAtom) == pid)
            found = children[k];
    for (unsigned k = 0; k < n && !found && depth > 0; ++k)
        found = search(dpy, children[k], pidAtom, pid, depth - 1);
    if (children)
        XFree(children);
    return found;
}

} // namespace

Window findWindowOfProcess(Display* dpy, long pid) {
    Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
    if (pidAtom == None)
        return 0;
    return search(dpy, DefaultRootWindow(dpy), pidAtom, pid, 2); // a frame, maybe a second
}

std::unique_ptr<RequestCounter> RequestCounter::open(const char* name, XID resource,
                                                     std::string* error) {
    std::unique_ptr<RequestCounter> c(new RequestCounter);
    c->control_ = XOpenDisplay(name);
    c->data_ = XOpenDisplay(name);
    int major = 0, minor = 0;
    if (!c->control_ || !c->data_ || !XRecordQueryVersion(c->control_, &major, &minor)) {
        *error = "the X server has no RECORD extension to count requests with";
        return nullptr;
    }
    XRecordRange* range = XRecordAllocRange();
    range->core_requests = {1, 127};
    range->core_replies = {1, 127};
    range->ext_requests.ext_major = {128, 255};
    range->ext_requests.ext_minor = {0, 255};
    range->ext_replies.ext_major = {128, 255};
    range->ext_replies.ext_minor = {0, 255};
    XRecordClientSpec client = resource;
    c->context_ = XRecordCreateContext(c->control_, 0, &client, 1, &range, 1);
    XFree(range);
    XSync(c->control_, False);
    if (!c->context_) {
        *error = "the X server refused a RECORD context";
        return nullptr;
    }
    return c;
}

RequestCounter::~RequestCounter() {
    if (enabled_)
        stop();
    if (context_)
        XRecordFreeContext(control_, context_);
    if (data_)
        XCloseDisplay(data_);
    if (control_)
        XCloseDisplay(control_);
}

void RequestCounter::intercept(XPointer self, XRecordInterceptData* d) {
    RequestCounter& c = *reinterpret_cast<RequestCounter*>(self);
    if (d->category == XRecordFromClient)
        ++c.requests_;
    else if (d->category == XRecordFromServer && d->data_len > 0 && d->data[0] == 1)
        ++c.replies_; // a reply; events and errors come this way too
    else if (d->category == XRecordStartOfData)
        c.started_ = true;
    else if (d->category == XRecordEndOfData)
        c.ended_ = true;
    XRecordFreeData(d);
}

void RequestCounter::start() {
    requests_ = replies_ = 0;
    started_ = ended_ = false;
    enabled_ = XRecordEnableContextAsync(data_, context_, intercept,
                                         reinterpret_cast<XPointer>(this)) != 0;
    XFlush(data_);
    waitFor(started_); // a connection opened before the server records would be missed
}

void RequestCounter::waitFor(const bool& flag) {
    pollfd p{ConnectionNumber(data_), POLLIN, 0};
    while (!flag) {
        XRecordProcessReplies(data_);
        if (!flag && poll(&p, 1, 2000) <= 0)
            break;
    }
}

void RequestCounter::drain() {
    waitFor(ended_); // the disabling makes the server send the end of the data
}

void RequestCounter::stop() {
    if (!enabled_)
        return;
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
    drain();
    enabled_ = false;
}

} // namespace bench
