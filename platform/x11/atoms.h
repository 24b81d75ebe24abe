// SPDX-License-Identifier: MIT
// The atoms of the window-manager conventions the layer speaks (ICCCM and EWMH), interned once
// per connection, all in one round trip. Only files in platform/x11 include this header.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

struct Atoms {
    Display* owner = nullptr; // the connection they were interned on
    Atom wmProtocols, wmDeleteWindow, netWmName, utf8String, netWmPid, netWmIcon, motifHints,
        netWmState, netWmStateModal, netWmWindowType, typeDialog, typeNormal;
};

// The atoms of the open connection, interned on the first call after it opened.
const Atoms& atoms();

} // namespace x11
