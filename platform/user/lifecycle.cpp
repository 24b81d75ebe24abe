// End of the window half (filled in as the window tree grows).
#include "lifecycle.h"

namespace user {
void shutdown() {}
} // namespace user
