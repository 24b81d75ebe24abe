// SPDX-License-Identifier: MIT
// Little-endian numbers written into a fixed-size byte array at compile time, as the icon and
// version record formats store them.
#pragma once

#include "winsys_types.h"

#include <array>
#include <cstddef>

template <std::size_t N> struct ByteWriter {
    std::array<BYTE, N> bytes{};
    std::size_t size = 0;

    constexpr void byte(unsigned v) { bytes[size++] = BYTE(v); }
    constexpr void word(unsigned v) {
        byte(v & 0xFF);
        byte((v >> 8) & 0xFF);
    }
    constexpr void dword(DWORD v) {
        word(v & 0xFFFF);
        word(v >> 16);
    }
};
