// SPDX-License-Identifier: MIT
// The program's icon: the picture as 32 rows of palette letters, turned at compile time into the
// RT_ICON image (BITMAPINFOHEADER, 16-colour palette, 4-bit rows bottom-up, AND mask) and the
// RT_GROUP_ICON directory that points at it.
#include "byte_writer.h"
#include "resources.h"

#include <cstddef>

namespace {

constexpr int kSide = 32;

// A cut-away two-stroke motor on black: red outline of a finned cylinder over a bulb-shaped
// crankcase, grey piston at the top of the bore, blue connecting rod slanting down to a grey
// crank pin, green crank web filling the bottom of the crankcase.
//   . black   R bright red   o light grey   B bright blue   G dark green
// clang-format off
constexpr const char* kPicture[kSide] = {
    "................................",
    "................................",
    "...........RRRRRRRRRR...........",
    "...........RooooooooR...........",
    "...........RooooooooR...........",
    ".......RRRRRooooooooRRRRR.......",
    "...........RooooooooR...........",
    "...........RooooooooR...........",
    ".......RRRRRooooooooRRRRR.......",
    "...........R...BB...R...........",
    "...........R...BB...R...........",
    ".......RRRRR...BB...RRRRR.......",
    "...........R....BB..R...........",
    "...........R....BB..R...........",
    "...........R....BB..R...........",
    "...........R.....BB.R...........",
    "..........RR.....BB.RR..........",
    "........RRR......BB..RRR........",
    ".......RR.........BB...RR.......",
    "......RR.........oooo...RR......",
    ".....RR..........oooo....RR.....",
    ".....R...........oooo.....R.....",
    ".....RGGGGGGGGGGGGGGGGGGGGR.....",
    ".....RGGGGGGGGGGGGGGGGGGGGR.....",
    ".....RGGGGGGGGGGGGGGGGGGGGR.....",
    ".....RGGGGGGGGGGGGGGGGGGGGR.....",
    ".....RRGGGGGGGGGGGGGGGGGGRR.....",
    "......RRGGGGGGGGGGGGGGGGRR......",
    ".......RRGGGGGGGGGGGGGGRR.......",
    "........RRRRRRRRRRRRRRRR........",
    "................................",
    "................................",
};
// clang-format on

// The standard 16-colour VGA palette as R, G, B.
// clang-format off
constexpr BYTE kPalette[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};
// clang-format on

// Palette index of a picture letter, or -1 for a letter the picture may not use.
constexpr int PaletteIndexOf(char c) {
    switch (c) {
    case '.': return 0;
    case 'G': return 2;
    case 'o': return 7;
    case 'R': return 9;
    case 'B': return 12;
    default: return -1;
    }
}

constexpr bool PictureIsWellFormed() {
    for (const char* row : kPicture) {
        int n = 0;
        for (; row[n] != '\0'; ++n)
            if (PaletteIndexOf(row[n]) < 0)
                return false;
        if (n != kSide)
            return false;
    }
    return true;
}
static_assert(PictureIsWellFormed(), "every picture row is 32 known palette letters");

constexpr std::size_t kHeaderSize = 40;
constexpr std::size_t kPaletteSize = 16 * 4;
constexpr std::size_t kRowBytes = kSide / 2;          // 4 bits a pixel
constexpr std::size_t kXorSize = kRowBytes * kSide;   // 512
constexpr std::size_t kAndSize = (kSide / 8) * kSide; // 128: rows of 32 bits, already aligned
static_assert(kHeaderSize + kPaletteSize + kXorSize + kAndSize == ICON_IMAGE_SIZE);

constexpr std::array<BYTE, ICON_IMAGE_SIZE> BuildIconImage() {
    ByteWriter<ICON_IMAGE_SIZE> b;
    b.dword(kHeaderSize);
    b.dword(kSide);
    b.dword(2 * kSide); // the image and its mask, stacked
    b.word(1);          // planes
    b.word(4);          // bits a pixel
    b.dword(0);         // no compression
    b.dword(kXorSize + kAndSize);
    b.dword(0); // pels per metre, x and y
    b.dword(0);
    b.dword(0); // colours used: all 16
    b.dword(0); // colours important: all
    for (const auto& rgb : kPalette) {
        b.byte(rgb[2]);
        b.byte(rgb[1]);
        b.byte(rgb[0]);
        b.byte(0);
    }
    for (int y = kSide - 1; y >= 0; --y) // bottom row first
        for (int x = 0; x < kSide; x += 2)
            b.byte(unsigned(PaletteIndexOf(kPicture[y][x]) << 4) |
                   unsigned(PaletteIndexOf(kPicture[y][x + 1])));
    for (std::size_t i = 0; i < kAndSize; ++i)
        b.byte(0); // empty mask: every pixel opaque
    return b.bytes;
}

constexpr std::array<BYTE, ICON_GROUP_SIZE> BuildIconGroup() {
    ByteWriter<ICON_GROUP_SIZE> b;
    b.word(0); // reserved
    b.word(1); // an icon directory
    b.word(1); // one image
    b.byte(kSide);
    b.byte(kSide);
    b.byte(16); // colours
    b.byte(0);  // reserved
    b.word(1);  // planes
    b.word(4);  // bits a pixel
    b.dword(ICON_IMAGE_SIZE);
    b.word(1); // the RT_ICON resource's id
    return b.bytes;
}

} // namespace

constinit const std::array<BYTE, ICON_IMAGE_SIZE> g_IconImage = BuildIconImage();
constinit const std::array<BYTE, ICON_GROUP_SIZE> g_IconGroup = BuildIconGroup();
