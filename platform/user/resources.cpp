// SPDX-License-Identifier: MIT
// The program's resource tables (SetResourceTable), finding a resource by type and name, and
// icons: LoadIcon decodes a group icon's first image into 32-bit pixels that the frame's icon
// property and the icon static use.
#include "user_internal.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace user {
namespace {

struct Table {
    HINSTANCE instance;
    const RESOURCE* entries;
    int count;
};
std::vector<Table> g_tables;

struct Icon {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb; // rows top down, 0xAARRGGBB
};
std::vector<Icon> g_icons;
std::vector<const void*> g_iconGroups; // the group each icon came from: one icon per group

WORD word(const BYTE* p) {
    return WORD(p[0] | (p[1] << 8));
}
DWORD dword(const BYTE* p) {
    return DWORD(word(p)) | (DWORD(word(p + 2)) << 16);
}

// A device-independent icon image: header, palette, colour rows and transparency mask, both
// bottom-up with rows padded to four bytes. Palette depths of 1, 4 and 8 bits are read.
bool decodeIconImage(const BYTE* data, DWORD size, Icon* out) {
    if (size < 40 || dword(data) < 40)
        return false;
    DWORD headerSize = dword(data);
    int width = int(dword(data + 4));
    int height = int(dword(data + 8)) / 2; // the height counts colour rows and mask rows
    int bits = word(data + 14);
    DWORD colorsUsed = dword(data + 32);
    if (width <= 0 || height <= 0 || width > 256 || height > 256 ||
        (bits != 1 && bits != 4 && bits != 8))
        return false;
    DWORD colors = colorsUsed ? colorsUsed : (1u << bits);
    std::size_t paletteAt = headerSize;
    std::size_t colorRow = std::size_t((width * bits + 31) / 32 * 4);
    std::size_t maskRow = std::size_t((width + 31) / 32 * 4);
    std::size_t colorAt = paletteAt + 4 * colors;
    std::size_t maskAt = colorAt + colorRow * std::size_t(height);
    if (colors > 256 || maskAt + maskRow * std::size_t(height) > size)
        return false;
    out->width = width;
    out->height = height;
    out->argb.assign(std::size_t(width * height), 0);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = data + colorAt + colorRow * std::size_t(height - 1 - y);
        const BYTE* mask = data + maskAt + maskRow * std::size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            int bitPos = x * bits;
            unsigned index = (row[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
            if (index >= colors)
                index = 0;
            const BYTE* q = data + paletteAt + 4 * index; // blue, green, red, unused
            bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
            std::uint32_t rgb = (std::uint32_t(q[2]) << 16) | (std::uint32_t(q[1]) << 8) | q[0];
            out->argb[std::size_t(y * width + x)] = transparent ? 0u : (0xFF000000u | rgb);
        }
    }
    return true;
}

} // namespace

const void* findResource(HINSTANCE instance, WORD type, const char* name, DWORD* size) {
    for (const Table& t : g_tables) {
        if (t.instance != instance)
            continue;
        for (int i = 0; i < t.count; ++i) {
            const RESOURCE& r = t.entries[i];
            if (r.type == type && r.name && name && sameName(r.name, name)) {
                if (size)
                    *size = r.size;
                return r.data;
            }
        }
    }
    return nullptr;
}

bool iconPixels(HICON icon, const std::uint32_t** argb, int* width, int* height) {
    if (icon == 0 || icon > g_icons.size())
        return false;
    const Icon& i = g_icons[icon - 1u];
    *argb = i.argb.data();
    *width = i.width;
    *height = i.height;
    return true;
}

} // namespace user

void SetResourceTable(HINSTANCE instance, const RESOURCE* table, int count) {
    using namespace user;
    for (Table& t : g_tables)
        if (t.instance == instance) {
            t.entries = table;
            t.count = table ? count : 0;
            return;
        }
    if (table && count > 0)
        g_tables.push_back({instance, table, count});
}

// A group icon names its images by icon resource id; the first image is the one used.
HICON LoadIcon(HINSTANCE instance, const char* name) {
    using namespace user;
    DWORD size = 0;
    auto group = static_cast<const BYTE*>(findResource(instance, RT_GROUP_ICON, name, &size));
    if (!group || size < 6 + 14 || word(group + 4) == 0)
        return 0;
    for (std::size_t i = 0; i < g_iconGroups.size(); ++i)
        if (g_iconGroups[i] == group)
            return HICON(i + 1);
    WORD imageId = word(group + 6 + 12);
    DWORD imageSize = 0;
    auto image = static_cast<const BYTE*>(
        findResource(instance, RT_ICON, MAKEINTRESOURCE(imageId), &imageSize));
    Icon icon;
    if (!image || !decodeIconImage(image, imageSize, &icon) || g_icons.size() >= 0xFFFF)
        return 0;
    g_icons.push_back(std::move(icon));
    g_iconGroups.push_back(group);
    return HICON(g_icons.size());
}
