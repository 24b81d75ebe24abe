// SPDX-License-Identifier: MIT
// An X resource id (window, pixmap, GC) as the rest of the layer carries it: a plain number,
// so that platform/gdi and platform/user need no X header.
#pragma once

#include <cstdint>

namespace x11 {
using Id = std::uint32_t;
}
