// SPDX-License-Identifier: MIT
// A minimal PNG encoder: 8-bit RGBA, no filtering, the image data compressed with zlib and the
// chunks' CRC-32 from zlib too. Only the build's tools (the icon export, the screenshot tool)
// use it; the program does not.
#pragma once

#include "winsys_types.h"

#include <cstddef>
#include <vector>

// The PNG file of a width x height image given as top-down rows of RGBA bytes.
std::vector<BYTE> EncodePng(int width, int height, const std::vector<BYTE>& rgba);
