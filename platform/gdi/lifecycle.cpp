// SPDX-License-Identifier: MIT
// Start and end of the drawing half: the stock objects once the display is open, and the
// freeing of every object and context still alive before it closes.
#include "lifecycle.h"

#include "gdi/state.h"

namespace gdi {

void startup() {
    if (stockObject(WHITE_BRUSH))
        return; // already started: the display was opened twice
    resetObjects();
    makeStockObjects();
    fillGcPool();
}

void shutdown() {
    destroyAll();
}

} // namespace gdi
