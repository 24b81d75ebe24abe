// SPDX-License-Identifier: MIT
// A private Xvfb for one test program: started on a free display number chosen by the server
// itself (-displayfd), stopped when the program ends, also when a test fails or the program
// dies (the server gets SIGTERM when its parent goes away). It runs in a session of its own.
#pragma once

#include "private_server.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

class Xvfb {
  public:
    // Starts the server and waits until it accepts connections; `extra` arguments are added to
    // its command line (such as "-extension", "RENDER", or a visual class: "-cc", "3"). On
    // failure display() is empty and error() says why.
    explicit Xvfb(const std::string& screen = "1024x768x24",
                  const std::vector<std::string>& extra = {});
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return server_.display(); } // ":N"
    const std::string& error() const { return error_; }
    pid_t pid() const { return server_.pid(); }
    void kill(); // stops the server now (fault tests)

  private:
    xserver::Server server_;
    std::string error_;
};

} // namespace testsupport
