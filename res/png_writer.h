// SPDX-License-Identifier: MIT
// A minimal PNG encoder: 8-bit RGBA, no filtering, the image data compressed with zlib. Only
// the build's tools (the icon export, the screenshot tool) use it; the program does not.
#pragma once

#include "winsys_types.h"

#include <cstddef>
#include <vector>

// The checksums PNG and zlib use, over `size` bytes, continued from `seed`.
DWORD Crc32(const BYTE* data, std::size_t size, DWORD seed = 0);
DWORD Adler32(const BYTE* data, std::size_t size, DWORD seed = 1);

// The PNG file of a width x height image given as top-down rows of RGBA bytes.
std::vector<BYTE> EncodePng(int width, int height, const std::vector<BYTE>& rgba);
