// SPDX-License-Identifier: MIT
// Text from outside (a saved report, the X server's vendor string, a host name, a command line)
// made safe for a terminal: nothing of it is taken for a control sequence, and nothing is lost
// from sight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bench {

// The length (1 to 4) of the valid UTF-8 sequence that starts s, with its code point in *code;
// 0 when s starts with no such sequence (a stray continuation byte, a sequence cut short, an
// overlong form, a surrogate, or beyond U+10FFFF) or is empty.
std::size_t utf8At(std::string_view s, std::uint32_t* code);

// s with every control character (C0, DEL and C1) written as \u00NN, every byte that is not
// part of valid UTF-8 as \xNN and the backslash as \\; every other character as it stands.
std::string printable(std::string_view s);

} // namespace bench
