// SPDX-License-Identifier: MIT
// Start and end of the window half: the standard classes are added when the display opens, and
// every window still alive is destroyed before the drawing half ends.
#include "lifecycle.h"
#include "user_internal.h"

namespace user {
void startup() {
    registerStandardClasses();
}
void shutdown() {
    destroyAllWindows();
}
} // namespace user
