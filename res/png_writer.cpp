// SPDX-License-Identifier: MIT
// EncodePng with its CRC-32 and Adler-32: signature, IHDR, one IDAT holding the image data
// compressed by zlib at its best level, IEND.
#include "png_writer.h"

#include <zlib.h>

#include <array>
#include <new>

namespace {

constexpr std::array<DWORD, 256> MakeCrcTable() {
    std::array<DWORD, 256> table{};
    for (DWORD n = 0; n < 256; ++n) {
        DWORD c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<DWORD, 256> kCrcTable = MakeCrcTable();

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
    PutBigEndian(out, Crc32(out.data() + typeAt, out.size() - typeAt));
}

} // namespace

DWORD Crc32(const BYTE* data, std::size_t size, DWORD seed) {
    DWORD c = ~seed;
    for (std::size_t i = 0; i < size; ++i)
        c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

DWORD Adler32(const BYTE* data, std::size_t size, DWORD seed) {
    DWORD a = seed & 0xFFFF;
    DWORD b = seed >> 16;
    for (std::size_t i = 0; i < size; ++i) {
        a = (a + data[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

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
