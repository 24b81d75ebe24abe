// SPDX-License-Identifier: MIT
// EncodePng with its CRC-32 and Adler-32: signature, IHDR, one IDAT holding a zlib stream of
// stored deflate blocks, IEND.
#include "png_writer.h"

#include <algorithm>
#include <array>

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

// The largest payload of one stored deflate block.
constexpr std::size_t kStoredMax = 65535;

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

    // zlib: CMF 0x78 (deflate, 32K window), FLG 0x01 (no dictionary, check bits).
    std::vector<BYTE> z = {0x78, 0x01};
    std::size_t at = 0;
    do {
        std::size_t n = std::min(kStoredMax, raw.size() - at);
        bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0); // BFINAL, BTYPE 00: stored
        z.push_back(BYTE(n));
        z.push_back(BYTE(n >> 8));
        z.push_back(BYTE(~n));
        z.push_back(BYTE(~n >> 8));
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
        at += n;
    } while (at < raw.size());
    PutBigEndian(z, Adler32(raw.data(), raw.size()));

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
