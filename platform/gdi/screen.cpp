// SPDX-License-Identifier: MIT
// The screen as the drawing half sees it, for the window half (gdi_internal.h): its size, depth
// and resolution, from the drawing driver.
#include "gdi/gdi_internal.h"

#include "x11/draw_driver.h"

namespace gdi {

int screenWidth() {
    return x11::draw::screenWidth();
}

int screenHeight() {
    return x11::draw::screenHeight();
}

int screenDepth() {
    return x11::draw::screenDepth();
}

int screenDpi() {
    return x11::draw::screenDpi();
}

} // namespace gdi
