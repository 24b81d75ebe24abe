// SPDX-License-Identifier: MIT
// Start and end of the drawing half: the stock objects once the display is open, and the
// freeing of every object and context still alive before it closes.
#include "lifecycle.h"

#include "gdi/state.h"

namespace gdi {

void startup() {
    if (started())
        return; // already started: the display was opened twice
    resetObjects();
    makeStockObjects();
    fillGcPool();
}

void shutdown() {
    destroyAll();
}

bool started() {
    return stockObject(WHITE_BRUSH) != 0;
}

} // namespace gdi
