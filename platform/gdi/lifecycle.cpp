// Start and end of the drawing half (filled in as the object table grows).
#include "lifecycle.h"

namespace gdi {
void startup() {}
void shutdown() {}
} // namespace gdi
