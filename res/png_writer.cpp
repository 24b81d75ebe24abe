// SPDX-License-Identifier: MIT
// EncodePng: signature, IHDR, one IDAT holding the image data compressed by zlib at its best
// level (a zlib stream, which carries its own Adler-32), IEND; each chunk with zlib's CRC-32.
#include "png_writer.h"

#include <zlib.h>

#include <new>

namespace {

void PutBigEndian(std::vector<BYTE>& out, DWORD v) {
    out.push_back(BYTE(v >> 24));
    out.push_back(BYTE(v >> 16));
    out.push_back(BYTE(v >> 8));
    out.push_back(BYTE(v));
}

// A chunk's CRC covers its type and its data, not its length.
void PutChunk(std::vector<BYTE>& out, const char (&type)[5], const std::vector<BYTE>& data) {
    PutBigEndian(out, DWORD(data.size()));
    std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    DWORD crc = DWORD(crc32_z(0, out.data() + typeAt, out.size() - typeAt));
    PutBigEndian(out, crc);
}

} // namespace

std::vector<BYTE> EncodePng(int width, int height, const std::vector<BYTE>& rgba) {
    // Each row is preceded by its filter type, 0 (none).
    std::size_t rowBytes = std::size_t(width) * 4;
    std::vector<BYTE> raw;
    raw.reserve((rowBytes + 1) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        auto row = rgba.begin() + std::ptrdiff_t(std::size_t(y) * rowBytes);
        raw.insert(raw.end(), row, row + std::ptrdiff_t(rowBytes));
    }

    // A zlib stream (header, deflate data, Adler-32) at the best compression.
    uLongf zSize = compressBound(uLong(raw.size()));
    std::vector<BYTE> z(zSize);
    if (compress2(z.data(), &zSize, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::bad_alloc(); // compress2 fails only for want of memory with a bound-sized buffer
    z.resize(zSize);

    std::vector<BYTE> header;
    PutBigEndian(header, DWORD(width));
    PutBigEndian(header, DWORD(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace

    std::vector<BYTE> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", {});
    return png;
}
