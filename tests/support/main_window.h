// SPDX-License-Identifier: MIT
// The program's main window as the tests and tools see it from outside: its title, which the
// About box shares, and where each control stands among the window's children. The controls are
// made in the order of the main dialog's template, which is their stacking order in X, bottom
// first.
#pragma once

namespace testsupport {

inline constexpr char kTitle[] = "Torvane for Windows";

// The children of the main window by their place: the picture, six labels, the three readouts
// and the two buttons.
enum Control { PICTURE = 0, FASTEST = 7, AVERAGE = 8, CURRENT = 9, ABOUT = 10, EXIT = 11 };
inline constexpr unsigned kControls = 12;

} // namespace testsupport
