// SPDX-License-Identifier: MIT
// Decoding an RT_ICON image (a BITMAPINFOHEADER, its palette, the colour rows bottom-up and the
// 1-bit AND mask) into top-down RGBA pixels, for the window's icon, the icon export and the
// tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct IconPixels {
    int width;
    int height;
    std::vector<std::uint8_t> indices; // palette index of each pixel, rows top-down
    std::vector<std::uint8_t> rgba;    // 4 bytes a pixel, rows top-down; a set mask bit is alpha 0
};

// Decodes uncompressed images of 1, 4 or 8 bits a pixel with a palette; anything else, or data
// too short for what its header announces, gives nothing.
std::optional<IconPixels> DecodeIconImage(const std::uint8_t* data, std::size_t size);

// The image at size x size pixels without smoothing: each pixel is the one it lands on in the
// source (a whole factor up repeats pixels, a whole factor down keeps every n-th). Sizes that
// are no whole multiple or divisor of the source's width and height give nothing.
std::optional<IconPixels> ScaleIconImage(const IconPixels& source, int size);
