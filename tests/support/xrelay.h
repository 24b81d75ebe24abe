// SPDX-License-Identifier: MIT
// A display of its own that passes every connection on to a real server, so that a test can cut
// a client's connection at a chosen moment in a way that shows at a write and never at a read:
// the relay shuts the client's socket for reading, so that its next write breaks, while the
// server's answers still come through.
#pragma once

#include "display_relay.h"

#include <string>

namespace testsupport {

class XRelay {
  public:
    // Listens on a free display number and relays to `target` (":N" of a local server).
    explicit XRelay(const std::string& target);
    ~XRelay() = default;
    XRelay(const XRelay&) = delete;
    XRelay& operator=(const XRelay&) = delete;

    const std::string& display() const { return display_; } // ":N"; empty when none could be had
    // Shuts every client's socket for reading: its writes from now on fail with EPIPE.
    void stopReading() { relay_.stopReading(); }

  private:
    xserver::DisplayClaim claim_;
    std::string display_;
    xserver::RelayHooks passOn_; // bytes pass unchanged and at once
    xserver::Relay relay_;
};

} // namespace testsupport
