// SPDX-License-Identifier: MIT
// A display of its own that passes every connection on to a real server, so that a test can cut
// a client's connection at a chosen moment in a way that shows at a write and never at a read:
// the relay shuts the client's socket for reading, so that its next write breaks, while the
// server's answers still come through.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class XRelay {
  public:
    // Listens on a free display number and relays to `target` (":N" of a local server).
    explicit XRelay(const std::string& target);
    ~XRelay();
    XRelay(const XRelay&) = delete;
    XRelay& operator=(const XRelay&) = delete;

    const std::string& display() const { return display_; } // ":N"; empty when none could be had
    // Shuts every client's socket for reading: its writes from now on fail with EPIPE.
    void stopReading() { stopReading_ = true; }

  private:
    void run();

    int listener_ = -1;
    int targetNumber_ = 0;
    std::string display_;
    std::atomic<bool> stopReading_{false};
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

} // namespace testsupport
