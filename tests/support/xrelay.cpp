// SPDX-License-Identifier: MIT
#include "xrelay.h"

namespace testsupport {

XRelay::XRelay(const std::string& target)
    : claim_(300, 399, xserver::DisplayClaim::Listen::Unix), display_(claim_.display()),
      relay_(claim_, xserver::socketOf(target), passOn_) {
    // Without a claimed number the relay's thread never starts and nothing listens; display() then
    // shows the failure.
    if (claim_.number() >= 0)
        relay_.startThread();
}

} // namespace testsupport
