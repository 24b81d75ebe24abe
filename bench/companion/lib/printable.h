// SPDX-License-Identifier: MIT
// Text from outside (a saved report, the X server's vendor string, a host name, a command line)
// made safe for a terminal: nothing of it is taken for a control sequence, and nothing is lost
// from sight.
#pragma once

#include <string>
#include <string_view>

namespace bench {

// s with every control character (C0, DEL and C1) written as \u00NN, every byte that is not
// part of valid UTF-8 as \xNN and the backslash as \\; every other character as it stands.
std::string printable(std::string_view s);

} // namespace bench
