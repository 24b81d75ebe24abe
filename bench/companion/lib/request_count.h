// SPDX-License-Identifier: MIT
// Requests and replies of another connection, counted by the X server itself through its
// RECORD extension: what the server saw, not what the client says of itself. Every reply answers
// a request the client waits for; requests sent together (the atoms interned at start) are one
// round trip but as many replies, so over a loop of single waits the replies are its round
// trips, and at start-up they are an upper bound of them.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <memory>
#include <string>

namespace bench {

class RequestCounter {
  public:
    // Counts the connection that made `resource`, or with XRecordFutureClients every connection
    // opened from now on, on two connections of its own to the display `name`. Null, with the
    // reason in *error, when the server has no RECORD.
    static std::unique_ptr<RequestCounter> open(const char* name, XID resource, std::string* error);
    ~RequestCounter();

    // Returns once the server records.
    void start();
    // Stops and takes in everything the server recorded up to now.
    void stop();
    long requests() const { return requests_; }
    long replies() const { return replies_; }

  private:
    RequestCounter() = default;
    static void intercept(XPointer self, XRecordInterceptData* data);
    void waitFor(const bool& flag);
    void drain();

    Display* control_ = nullptr;
    Display* data_ = nullptr;
    XRecordContext context_ = 0;
    bool enabled_ = false, started_ = false, ended_ = false;
    long requests_ = 0, replies_ = 0;
};

} // namespace bench
