// SPDX-License-Identifier: MIT
// End of the window half: every window still alive is destroyed before the drawing half ends.
#include "lifecycle.h"
#include "user_internal.h"

namespace user {
void shutdown() {
    destroyAllWindows();
}
} // namespace user
