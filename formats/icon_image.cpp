// SPDX-License-Identifier: MIT
// DecodeIconImage: the RT_ICON layout read back into pixels; ScaleIconImage: those pixels at the
// desktop's icon sizes, kept crisp.
#include "icon_image.h"

#include "little_endian.h"

namespace {

// Bitmap rows are padded to whole 32-bit words.
std::size_t RowBytes(int width, int bits) {
    // Adding 31 rounds up to the next whole word: 33 pixels of 1 bit give 64 / 32 = 2 words, 8
    // bytes, while 32 pixels of 4 bits fill exactly 4 words, 16 bytes.
    return ((std::size_t(width) * bits + 31) / 32) * 4;
}

} // namespace

std::optional<IconPixels> DecodeIconImage(const std::uint8_t* data, std::size_t size) {
    // The fields read below all lie within the first 40 bytes, so this check has to come before
    // them.
    if (size < 40)
        return std::nullopt;
    std::uint32_t headerSize = le::dword(data);
    auto width = std::int32_t(le::dword(data + 4));
    auto doubledHeight = std::int32_t(le::dword(data + 8)); // colour image and mask stacked
    std::uint16_t planes = le::word(data + 12);
    std::uint16_t bits = le::word(data + 14);
    std::uint32_t compression = le::dword(data + 16);
    std::uint32_t colorsUsed = le::dword(data + 32);
    if (headerSize < 40 || headerSize > size || planes != 1 || compression != 0)
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8)
        return std::nullopt;
    // These limits also keep the size sums below small, so they cannot overflow.
    if (width <= 0 || width > 256 || doubledHeight <= 0 || doubledHeight > 512 ||
        doubledHeight % 2 != 0)
        return std::nullopt;
    int height = doubledHeight / 2;
    // A count of 0 stands for the full palette, 16 colours at 4 bits.
    std::size_t colors = colorsUsed != 0 ? colorsUsed : (std::size_t(1) << bits);
    if (colors > (std::size_t(1) << bits))
        return std::nullopt;

    std::size_t paletteAt = headerSize;
    // Header, palette, colour rows and mask follow one another. For 32 x 32 at 4 bits with 16
    // colours and a 40-byte header, the colours start at 104, the mask at 616, and the image ends
    // at 744.
    std::size_t xorAt = paletteAt + 4 * colors;
    std::size_t xorRow = RowBytes(width, bits);
    std::size_t andAt = xorAt + xorRow * std::size_t(height);
    std::size_t andRow = RowBytes(width, 1);
    // The mask comes last, so this one check covers every palette, colour and mask read in the
    // loops.
    if (andAt + andRow * std::size_t(height) > size)
        return std::nullopt;

    IconPixels out{width, height, {}, {}};
    out.indices.resize(std::size_t(width) * std::size_t(height));
    out.rgba.resize(out.indices.size() * 4);
    for (int y = 0; y < height; ++y) {
        std::size_t stored = std::size_t(height - 1 - y); // rows are stored bottom-up
        const std::uint8_t* colorRow = data + xorAt + stored * xorRow;
        const std::uint8_t* maskRow = data + andAt + stored * andRow;
        for (int x = 0; x < width; ++x) {
            std::size_t bit = std::size_t(x) * bits;
            // At 4 bits, pixel 2 starts at bit 8 and is shifted by 4, the high half of byte 1;
            // pixel 3 starts at bit 12 and is shifted by 0, the low half.
            unsigned shift = unsigned(8 - bits - bit % 8); // leftmost pixel in the high bits
            std::uint8_t index = std::uint8_t((colorRow[bit / 8] >> shift) & ((1u << bits) - 1));
            // A palette may be shorter than the bit depth allows; a larger index would take its
            // colour from the bytes after the palette.
            if (index >= colors)
                return std::nullopt;
            bool transparent = (maskRow[x / 8] >> (7 - x % 8)) & 1;
            const std::uint8_t* quad = data + paletteAt + 4 * index; // B, G, R, 0
            std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
            out.indices[at] = index;
            out.rgba[4 * at + 0] = quad[2];
            out.rgba[4 * at + 1] = quad[1];
            out.rgba[4 * at + 2] = quad[0];
            // A transparent pixel keeps its palette colour and index; only its alpha is 0.
            out.rgba[4 * at + 3] = transparent ? 0 : 255;
        }
    }
    return out;
}

// From 32, both 64 and 16 pass but 48 does not. The tests for positive values come first and keep
// the remainders from dividing by zero.
static bool IsWholeFactor(int from, int to) {
    return from > 0 && to > 0 && (to % from == 0 || from % to == 0);
}

// Width and height are checked separately, but the result is always square.
std::optional<IconPixels> ScaleIconImage(const IconPixels& source, int size) {
    if (!IsWholeFactor(source.width, size) || !IsWholeFactor(source.height, size))
        return std::nullopt;
    IconPixels scaled{size, size, {}, {}};
    scaled.indices.reserve(std::size_t(size) * std::size_t(size));
    scaled.rgba.reserve(std::size_t(size) * std::size_t(size) * 4);
    for (int y = 0; y < size; ++y) {
        // Multiplying before dividing keeps the mapping exact: from 32 rows to 16, row 5 reads row
        // 10; from 16 to 32, rows 4 and 5 both read row 2.
        int sy = y * source.height / size;
        for (int x = 0; x < size; ++x) {
            std::size_t at =
                std::size_t(sy) * std::size_t(source.width) + std::size_t(x * source.width / size);
            // Pixels are appended in row order, so both vectors stay in step with the position in
            // the scaled image.
            scaled.indices.push_back(source.indices[at]);
            scaled.rgba.insert(scaled.rgba.end(), source.rgba.begin() + std::ptrdiff_t(at * 4),
                               source.rgba.begin() + std::ptrdiff_t(at * 4 + 4));
        }
    }
    return scaled;
}
