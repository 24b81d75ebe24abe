// SPDX-License-Identifier: MIT
// Printable text (see printable.h).
#include "printable.h"

#include <cstdint>
#include <cstdio>

namespace bench {
namespace {

// Escapes text by walking it one UTF-8 sequence at a time. printable asks utf8At for the length
// and code point at the front, writes that piece escaped or unchanged, and drops it from the view
// until nothing is left.
bool isControl(std::uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

std::size_t utf8At(std::string_view s, std::uint32_t* code) {
    if (s.empty())
        return 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(0);
    std::size_t n = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    if (n == 0 || n > s.size())
        return 0;
    // The shift keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    std::uint32_t c = n == 1 ? b : b & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (byte(k) & 0x3Fu);
    }
    // Smallest code point that needs n bytes, indexed by n; E0 80 80 decodes to 0, below 0x800,
    // and is refused as overlong.
    static const std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    *code = c;
    return n;
}

std::string printable(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    char escape[8];
    while (!s.empty()) {
        std::uint32_t c = 0;
        std::size_t n = utf8At(s, &c);
        // Only one byte is consumed, so decoding resumes at the next: E2 82 41 becomes \xE2\x82A.
        if (n == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(s[0]));
            out += escape;
            n = 1;
        } else if (isControl(c)) {
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(c));
            out += escape;
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out.append(s.substr(0, n));
        }
        s.remove_prefix(n);
    }
    return out;
}

} // namespace bench
