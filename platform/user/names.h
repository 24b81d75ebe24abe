// SPDX-License-Identifier: MIT
// How the window half matches names given as strings or as small integers: window classes and
// resources.
#pragma once

#include <cctype>
#include <cstdint>

namespace user {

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
