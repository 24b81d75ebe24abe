// SPDX-License-Identifier: MIT
// Little-endian numbers read from bytes, as the icon, group icon and version record formats
// store them.
#pragma once

#include <cstdint>

namespace le {

inline std::uint16_t word(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
inline std::uint32_t dword(const std::uint8_t* p) {
    return std::uint32_t(word(p)) | (std::uint32_t(word(p + 2)) << 16);
}

} // namespace le
