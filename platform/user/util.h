// SPDX-License-Identifier: MIT
// Two small helpers of the window half: mulDiv (dialog units to pixels) and sameName (class
// and resource names).
#pragma once

#include <cctype>
#include <cstdint>

namespace user {

// a*b/c rounded to nearest, halves away from zero; -1 when c is 0.
inline int mulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    long long p = (long long)a * b;
    long long q = p / c, r = p % c;
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -c : c))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    return int(q);
}

// Strings compared without regard to case, integer names (below 0x10000) by value.
inline bool sameName(const char* a, const char* b) {
    auto isInt = [](const char* s) { return reinterpret_cast<std::uintptr_t>(s) < 0x10000; };
    if (isInt(a) || isInt(b))
        return a == b;
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

} // namespace user
