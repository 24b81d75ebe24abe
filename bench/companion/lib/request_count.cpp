// SPDX-License-Identifier: MIT
// The RECORD request counter (see request_count.h). RECORD sends what it intercepts on a
// connection of its own, which the counter reads between the runs it counts; the connection
// that controls the context is another, as the extension requires.
#include "request_count.h"

#include <X11/extensions/record.h>

#include <poll.h>

namespace bench {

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
