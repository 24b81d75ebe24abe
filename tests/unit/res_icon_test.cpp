// SPDX-License-Identifier: MIT
// The icon's bytes (group directory, header, palette, mask) and a few structural checks on its
// picture: what it shows, not each pixel.
#include <gtest/gtest.h>

#include "icon_image.h"
#include "res_test_support.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace {

constexpr int BLACK = 0, DARK_GREEN = 2, LIGHT_GREY = 7, RED = 9, BLUE = 12;

DWORD Le32(const BYTE* p) {
    return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}
WORD Le16(const BYTE* p) {
    return WORD(p[0] | (p[1] << 8));
}

const RESOURCE* IconImage() {
    return FindTableResource(RT_ICON, MAKEINTRESOURCE(1));
}

// The decoded picture as palette indices, [y][x] with y = 0 at the top.
struct Picture {
    std::vector<BYTE> px;
    int at(int x, int y) const { return px[std::size_t(y * 32 + x)]; }
    int leftmost(int y, int colour) const {
        for (int x = 0; x < 32; ++x)
            if (at(x, y) == colour)
                return x;
        return -1;
    }
    int rightmost(int y, int colour) const {
        for (int x = 31; x >= 0; --x)
            if (at(x, y) == colour)
                return x;
        return -1;
    }
    int count(int y, int colour) const {
        int n = 0;
        for (int x = 0; x < 32; ++x)
            n += at(x, y) == colour;
        return n;
    }
};

class ResIconPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        const RESOURCE* r = IconImage();
        ASSERT_NE(r, nullptr);
        auto decoded = DecodeIconImage(static_cast<const BYTE*>(r->data), r->size);
        ASSERT_TRUE(decoded.has_value());
        ASSERT_EQ(decoded->width, 32);
        ASSERT_EQ(decoded->height, 32);
        pic.px = decoded->indices;
        rgba = decoded->rgba;
    }
    Picture pic;
    std::vector<BYTE> rgba;
};

} // namespace

TEST(ResIcon, GroupDirectoryNamesOneImage) {
    const RESOURCE* group = FindTableResource(RT_GROUP_ICON, "Torvane");
    ASSERT_NE(group, nullptr);
    const std::array<BYTE, 20> expected = {
        0,    0,    1,  0, 1, 0,       // reserved, type icon, one entry
        32,   32,   16, 0, 1, 0, 4, 0, // 32 x 32, 16 colours, 1 plane, 4 bits
        0xE8, 0x02, 0,  0, 1, 0,       // 744 bytes, resource id 1
    };
    ASSERT_EQ(group->size, expected.size());
    const BYTE* b = static_cast<const BYTE*>(group->data);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), b));
    ASSERT_NE(IconImage(), nullptr);
    EXPECT_EQ(IconImage()->size, Le32(b + 14)); // the directory's size is the image's
}

TEST(ResIcon, ImageHasTheHeaderPaletteAndAnEmptyMask) {
    const RESOURCE* r = IconImage();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->size, 744u);
    const BYTE* b = static_cast<const BYTE*>(r->data);
    EXPECT_EQ(Le32(b + 0), 40u); // header size
    EXPECT_EQ(Le32(b + 4), 32u); // width
    EXPECT_EQ(Le32(b + 8), 64u); // image and mask stacked
    EXPECT_EQ(Le16(b + 12), 1u); // planes
    EXPECT_EQ(Le16(b + 14), 4u); // bits a pixel
    EXPECT_EQ(Le32(b + 16), 0u); // no compression
    EXPECT_EQ(Le32(b + 20), 640u);
    for (int off = 24; off < 40; off += 4)
        EXPECT_EQ(Le32(b + off), 0u) << "header offset " << off;

    const BYTE vga[16][3] = {
        {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
        {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
    };
    for (int i = 0; i < 16; ++i) {
        const BYTE* quad = b + 40 + 4 * i;
        SCOPED_TRACE("palette entry " + std::to_string(i));
        EXPECT_EQ(quad[0], vga[i][2]); // stored B, G, R, 0
        EXPECT_EQ(quad[1], vga[i][1]);
        EXPECT_EQ(quad[2], vga[i][0]);
        EXPECT_EQ(quad[3], 0);
    }
    EXPECT_TRUE(std::all_of(b + 616, b + 744, [](BYTE v) { return v == 0; })) << "AND mask";
}

TEST_F(ResIconPicture, UsesOnlyItsFiveColoursAndIsOpaque) {
    std::set<int> used(pic.px.begin(), pic.px.end());
    EXPECT_EQ(used, (std::set<int>{BLACK, DARK_GREEN, LIGHT_GREY, RED, BLUE}));
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        ASSERT_EQ(rgba[i], 255) << "pixel " << i / 4;
    // A black square: the border rows and columns hold nothing else.
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(pic.at(i, 0), BLACK);
        EXPECT_EQ(pic.at(i, 31), BLACK);
        EXPECT_EQ(pic.at(0, i), BLACK);
        EXPECT_EQ(pic.at(31, i), BLACK);
    }
}

// The cylinder: the rows from its red top down to where its left wall gives way to the
// crankcase. A fin is a run of rows whose red reaches out past a wall and then comes back to it;
// the crankcase's widening, which never comes back, is no fin.
TEST_F(ResIconPicture, RedOutlineIsAFinnedCylinderOverAWiderCrankcase) {
    int top = 0;
    while (top < 32 && pic.count(top, RED) == 0)
        ++top;
    ASSERT_LT(top, 16) << "the cylinder's top is in the upper half";
    int wallL = pic.leftmost(top, RED), wallR = pic.rightmost(top, RED);
    EXPECT_EQ(pic.count(top, RED), wallR - wallL + 1) << "a closed top";

    int finsL = 0, finsR = 0, y = top + 1;
    bool outL = false, outR = false;
    for (; y < 32 && pic.at(wallL, y) == RED; ++y) {
        bool nowL = pic.leftmost(y, RED)<wallL, nowR = pic.rightmost(y, RED)> wallR;
        finsL += outL && !nowL;
        finsR += outR && !nowR;
        outL = nowL;
        outR = nowR;
        EXPECT_EQ(pic.at(wallR, y), RED) << "right wall, row " << y;
    }
    EXPECT_EQ(finsL, 3);
    EXPECT_EQ(finsR, 3);

    // Below the cylinder the outline widens beyond the fins and closes again at the bottom.
    int widest = 0, bottom = 31;
    while (pic.count(bottom, RED) == 0)
        --bottom;
    for (int row = y; row <= bottom; ++row)
        widest = std::max(widest, pic.rightmost(row, RED) - pic.leftmost(row, RED));
    EXPECT_GT(widest, (wallR + 4) - (wallL - 4)) << "a bulb wider than the finned cylinder";
    EXPECT_LT(pic.rightmost(bottom, RED) - pic.leftmost(bottom, RED), widest) << "rounded base";
    EXPECT_EQ(pic.count(bottom, RED), pic.rightmost(bottom, RED) - pic.leftmost(bottom, RED) + 1);
}

// Grey piston at the top of the bore, a slanted blue rod running down from it to a grey crank
// pin, and green filling the bottom of the crankcase between the red walls.
TEST_F(ResIconPicture, PistonRodPinAndWebSitInOrder) {
    int top = 0;
    while (pic.count(top, RED) == 0)
        ++top;
    int wallL = pic.leftmost(top, RED), wallR = pic.rightmost(top, RED);
    EXPECT_EQ(pic.count(top + 1, LIGHT_GREY), wallR - wallL - 1) << "piston fills the bore";
    EXPECT_EQ(pic.leftmost(top + 1, LIGHT_GREY), wallL + 1);

    int pistonEnd = top + 1;
    while (pic.count(pistonEnd, LIGHT_GREY) > 0)
        ++pistonEnd;
    int rodTop = pistonEnd, rodBottom = rodTop;
    ASSERT_GT(pic.count(rodTop, BLUE), 0) << "the rod starts right under the piston";
    while (rodBottom + 1 < 32 && pic.count(rodBottom + 1, BLUE) > 0)
        ++rodBottom;
    for (int row = 0; row < 32; ++row)
        if (row < rodTop || row > rodBottom) {
            EXPECT_EQ(pic.count(row, BLUE), 0) << "one unbroken rod, row " << row;
        }
    EXPECT_NE(pic.leftmost(rodTop, BLUE), pic.leftmost(rodBottom, BLUE)) << "slanted";
    int direction = pic.leftmost(rodBottom, BLUE) > pic.leftmost(rodTop, BLUE) ? 1 : -1;
    for (int row = rodTop + 1; row <= rodBottom; ++row) {
        int step = pic.leftmost(row, BLUE) - pic.leftmost(row - 1, BLUE);
        EXPECT_TRUE(step == 0 || step == direction) << "a straight rod, row " << row;
    }
    EXPECT_GE(rodBottom - rodTop, 6) << "a rod, not a dot";

    int pinRow = rodBottom + 1;
    ASSERT_GT(pic.count(pinRow, LIGHT_GREY), 0) << "the rod ends on the crank pin";
    int pinL = pic.leftmost(pinRow, LIGHT_GREY), pinR = pic.rightmost(pinRow, LIGHT_GREY);
    EXPECT_LE(pinL, pic.rightmost(rodBottom, BLUE));
    EXPECT_GE(pinR, pic.leftmost(rodBottom, BLUE));

    int webTop = 32, webBottom = -1;
    for (int row = 0; row < 32; ++row)
        if (pic.count(row, DARK_GREEN) > 0) {
            webTop = std::min(webTop, row);
            webBottom = std::max(webBottom, row);
        }
    ASSERT_GE(webBottom, 0);
    EXPECT_GE(webTop, 16) << "the web lies in the lower half";
    EXPECT_GT(webTop, pinRow) << "below the crank pin";
    for (int row = webTop; row <= webBottom; ++row) {
        SCOPED_TRACE("web row " + std::to_string(row));
        int l = pic.leftmost(row, DARK_GREEN), r = pic.rightmost(row, DARK_GREEN);
        EXPECT_EQ(pic.count(row, DARK_GREEN), r - l + 1) << "filled";
        EXPECT_EQ(pic.at(l - 1, row), RED) << "against the outline";
        EXPECT_EQ(pic.at(r + 1, row), RED);
    }
    EXPECT_GT(pic.count(webBottom + 1, RED), 0) << "down to the crankcase's base";
}

// The decoder is what the icon export and the window's icon rely on: it must refuse what it
// cannot read rather than read past the bytes it was given, and LoadIcon must refuse the same
// bytes, so the desktop's icons and the window's icon never disagree.
TEST(ResIconDecode, RefusesImagesItCannotRead) {
    const RESOURCE* r = IconImage();
    const RESOURCE* group = FindTableResource(RT_GROUP_ICON, "TORVANE");
    ASSERT_NE(r, nullptr);
    ASSERT_NE(group, nullptr);
    std::vector<BYTE> good(static_cast<const BYTE*>(r->data),
                           static_cast<const BYTE*>(r->data) + r->size);
    ASSERT_TRUE(DecodeIconImage(good.data(), good.size()).has_value());

    // LoadIcon keeps one icon per group directory, so each image gets a group of its own.
    std::vector<std::vector<BYTE>> kept;
    const HINSTANCE instance = HINSTANCE(0x7E57);
    auto windowIcon = [&](const std::vector<BYTE>& image) {
        const auto* groupBytes = static_cast<const BYTE*>(group->data);
        kept.emplace_back(groupBytes, groupBytes + group->size);
        const RESOURCE table[] = {
            {RT_GROUP_ICON, "ICON", kept.back().data(), DWORD(kept.back().size())},
            {RT_ICON, MAKEINTRESOURCE(1), image.data(), DWORD(image.size())},
        };
        SetResourceTable(instance, table, 2);
        HICON icon = LoadIcon(instance, "ICON");
        SetResourceTable(instance, nullptr, 0);
        return icon;
    };
    EXPECT_NE(windowIcon(good), 0);

    struct Case {
        const char* what;
        std::size_t offset; // byte to change; SIZE_MAX: cut the last byte instead
        BYTE value;
    };
    const Case cases[] = {
        {"one byte short", SIZE_MAX, 0},
        {"two planes", 12, 2},
        {"24 bits a pixel", 14, 24},
        {"compressed", 16, 1},
        {"odd stacked height", 8, 63},
        {"more colours than the bits hold", 32, 17},
        {"pixels beyond a two-colour palette", 32, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> bad = good;
        if (c.offset == SIZE_MAX)
            bad.pop_back();
        else
            bad[c.offset] = c.value;
        EXPECT_FALSE(DecodeIconImage(bad.data(), bad.size()).has_value());
        EXPECT_EQ(windowIcon(bad), 0);
    }
}
