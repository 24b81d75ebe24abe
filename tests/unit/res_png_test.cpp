// SPDX-License-Identifier: MIT
// The PNG writer, checked by decoding what it wrote: chunk CRCs (zlib's, and the one fixed value
// every file ends with), the zlib stream (inflated by zlib) with its Adler-32, and the pixels;
// then the icons the build exported, and their size.
#include <gtest/gtest.h>

#include "icon_image.h"
#include "png_writer.h"
#include "res_test_support.h"
#include "torvane_packaging_paths.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

DWORD Be32(const BYTE* p) {
    return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}

struct Decoded {
    int width = 0, height = 0;
    std::vector<BYTE> rgba;
    bool compressed = false; // any deflate block other than a stored one
};

// Reads back exactly the subset the writer produces (RGBA 8-bit, one zlib stream, filter type
// 0) and fails the test on anything else or on any checksum that does not match.
std::optional<Decoded> DecodePng(const std::vector<BYTE>& png) {
    static const BYTE signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) {
        ADD_FAILURE() << "signature";
        return std::nullopt;
    }
    Decoded out;
    std::vector<BYTE> z;
    std::vector<std::string> order;
    for (std::size_t at = 8; at < png.size();) {
        if (png.size() - at < 12) {
            ADD_FAILURE() << "truncated chunk";
            return std::nullopt;
        }
        DWORD length = Be32(&png[at]);
        if (length > png.size() - at - 12) {
            ADD_FAILURE() << "chunk length";
            return std::nullopt;
        }
        std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        const BYTE* data = &png[at + 8];
        EXPECT_EQ(Be32(data + length), crc32_z(0, &png[at + 4], length + 4)) << type << " CRC";
        order.push_back(type);
        if (type == "IHDR") {
            EXPECT_EQ(length, 13u);
            out.width = int(Be32(data));
            out.height = int(Be32(data + 4));
            EXPECT_EQ(std::vector<BYTE>(data + 8, data + 13), (std::vector<BYTE>{8, 6, 0, 0, 0}));
        } else if (type == "IDAT") {
            z.insert(z.end(), data, data + length);
        }
        at += 12 + length;
    }
    EXPECT_EQ(order.front(), "IHDR");
    EXPECT_EQ(order.back(), "IEND");

    if (z.size() < 6 || z[0] != 0x78 || (z[0] * 256 + z[1]) % 31 != 0 || (z[1] & 0x20) != 0) {
        ADD_FAILURE() << "zlib header";
        return std::nullopt;
    }
    // The first block's type: 00 is stored, 01 and 10 are compressed.
    out.compressed = ((z[2] >> 1) & 3) != 0;
    std::size_t row = std::size_t(out.width) * 4 + 1;
    std::vector<BYTE> raw(row * std::size_t(out.height) + 1); // one byte more shows excess data
    uLongf rawSize = uLongf(raw.size());
    uLong zSize = uLong(z.size());
    int rc = uncompress2(raw.data(), &rawSize, z.data(), &zSize);
    if (rc != Z_OK) {
        ADD_FAILURE() << "zlib stream: " << zError(rc); // Z_DATA_ERROR includes a bad Adler-32
        return std::nullopt;
    }
    EXPECT_EQ(zSize, z.size()) << "nothing after the zlib stream";
    raw.resize(rawSize);
    EXPECT_EQ(Be32(&z[z.size() - 4]), adler32_z(1, raw.data(), raw.size()));

    if (raw.size() != row * std::size_t(out.height)) {
        ADD_FAILURE() << "image data size";
        return std::nullopt;
    }
    for (int y = 0; y < out.height; ++y) {
        const BYTE* r = &raw[std::size_t(y) * row];
        EXPECT_EQ(r[0], 0) << "filter type, row " << y;
        out.rgba.insert(out.rgba.end(), r + 1, r + row);
    }
    return out;
}

std::vector<BYTE> Pattern(int width, int height) {
    std::vector<BYTE> rgba(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = BYTE((i * 7 + i / 251) & 0xFF);
    return rgba;
}

} // namespace

// Sizes around 64 KB of image data (64 x 255 is one byte short of it), and one far larger.
TEST(ResPng, WrittenImagesDecodeToTheSamePixels) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{1, 1}, {32, 32}, {64, 255}, {64, 256}, {300, 120}, {1024, 768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<BYTE> rgba = Pattern(c.width, c.height);
        std::vector<BYTE> png = EncodePng(c.width, c.height, rgba);
        // The empty IEND chunk and its CRC, the same at the end of every PNG file.
        const std::vector<BYTE> iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
        ASSERT_GE(png.size(), iend.size());
        EXPECT_TRUE(std::equal(iend.begin(), iend.end(), png.end() - std::ptrdiff_t(iend.size())));
        auto decoded = DecodePng(png);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width, c.width);
        EXPECT_EQ(decoded->height, c.height);
        EXPECT_TRUE(decoded->rgba == rgba);
    }
}

// A picture of few colours, as the icon and a screenshot are, is stored compressed.
TEST(ResPng, FlatPicturesAreCompressed) {
    std::vector<BYTE> rgba(std::size_t(256) * 256 * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = (i / 4 / 256 / 32) % 2 ? 255 : 0; // bands of 32 rows
    std::vector<BYTE> png = EncodePng(256, 256, rgba);
    EXPECT_LT(png.size(), rgba.size() / 50);
    auto decoded = DecodePng(png);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->compressed);
    EXPECT_TRUE(decoded->rgba == rgba);
}

// The icons the desktop sees are the program's own RT_ICON: at 32 x 32 pixel for pixel, at the
// other sizes each pixel the one it lands on in the 32 x 32 picture, with no blended colour.
TEST(ResPng, ExportedIconsAreTheProgramsIconAtEverySize) {
    const RESOURCE* icon = FindTableResource(RT_ICON, MAKEINTRESOURCE(1));
    ASSERT_NE(icon, nullptr);
    auto source = DecodeIconImage(static_cast<const BYTE*>(icon->data), icon->size);
    ASSERT_TRUE(source.has_value());
    ASSERT_EQ(source->width, 32);

    std::uintmax_t installed = 0;
    for (int size : {TORVANE_ICON_SIZES}) {
        std::string path = TORVANE_ICON_DIR "/" + std::to_string(size) + "x" +
                           std::to_string(size) + "/apps/" TORVANE_APP_ID ".png";
        SCOPED_TRACE(path);
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << "not built";
        auto decoded = DecodePng(std::vector<BYTE>{std::istreambuf_iterator<char>(file), {}});
        ASSERT_TRUE(decoded.has_value());
        installed += std::filesystem::file_size(path);
        ASSERT_EQ(decoded->width, size);
        ASSERT_EQ(decoded->height, size);
        int mismatches = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const BYTE* got = &decoded->rgba[std::size_t(y * size + x) * 4];
                const BYTE* want =
                    &source->rgba[std::size_t(y * 32 / size * 32 + x * 32 / size) * 4];
                mismatches += std::memcmp(got, want, 4) != 0;
            }
        EXPECT_EQ(mismatches, 0);
    }
    EXPECT_LT(installed, 20u * 1024) << "bytes of icons in all";
    // Spot checks against the palette: a corner is opaque black, the top of the cylinder red.
    EXPECT_EQ(std::vector<BYTE>(source->rgba.begin(), source->rgba.begin() + 4),
              (std::vector<BYTE>{0, 0, 0, 255}));
    std::size_t top = (2 * 32 + 15) * 4;
    EXPECT_EQ(std::vector<BYTE>(source->rgba.begin() + std::ptrdiff_t(top),
                                source->rgba.begin() + std::ptrdiff_t(top + 4)),
              (std::vector<BYTE>{255, 0, 0, 255}));
}

// Scaling refuses what would need smoothing, and a whole factor down keeps every n-th pixel.
TEST(ResPng, ScalingTakesOnlyWholeFactors) {
    IconPixels grid{4, 4, {}, {}};
    for (BYTE i = 0; i < 16; ++i) {
        grid.indices.push_back(i);
        grid.rgba.insert(grid.rgba.end(), {i, BYTE(i * 2), BYTE(i * 3), 255});
    }
    EXPECT_FALSE(ScaleIconImage(grid, 3).has_value());
    EXPECT_FALSE(ScaleIconImage(grid, 6).has_value());
    EXPECT_FALSE(ScaleIconImage(grid, 0).has_value());
    auto half = ScaleIconImage(grid, 2);
    ASSERT_TRUE(half.has_value());
    EXPECT_EQ(half->indices, (std::vector<BYTE>{0, 2, 8, 10}));
    auto twice = ScaleIconImage(grid, 8);
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(twice->indices[0], 0);
    EXPECT_EQ(twice->indices[1], 0);
    EXPECT_EQ(twice->indices[2], 1);
    EXPECT_EQ(twice->indices[8 * 2], 4); // the third row comes from the source's second
    EXPECT_EQ(std::vector<BYTE>(twice->rgba.begin() + 8, twice->rgba.begin() + 12),
              (std::vector<BYTE>{1, 2, 3, 255}));
}
