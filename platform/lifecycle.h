// SPDX-License-Identifier: MIT
// Start and end of the layer's halves, called when the display opens and closes.
#pragma once

namespace x11 {
bool startup(const char* name); // false, with a message on standard error, when no display
void shutdown();                // closes the connection
} // namespace x11

namespace gdi {
void startup();  // stock objects, after the display has opened
void shutdown(); // frees every object and context still alive
bool started();  // between the two: there is a server to draw on
} // namespace gdi

namespace user {
void startup();  // the standard window classes, after the drawing half has started
void shutdown(); // destroys every window still alive, before the drawing half ends
} // namespace user
