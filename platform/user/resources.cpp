// SPDX-License-Identifier: MIT
// The program's resource tables (SetResourceTable), finding a resource by type and name, and
// icons: LoadIcon decodes a group icon's first image into 32-bit pixels that the frame's icon
// property and the icon static use; LoadCursor.
#include "handle_table.h"
#include "names.h"
#include "user_internal.h"

#include "icon_image.h"
#include "little_endian.h"

#include <cstdint>
#include <cstring>
#include <optional>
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
    const void* group = nullptr; // the group icon it came from: one icon per group
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb; // rows top down, 0xAARRGGBB
};
// Icons live as long as the program: none is ever destroyed, so their handles stay valid.
platform::HandleTable<Icon, 0, 8> g_icons;

// The strict decoding the icon export also uses, so the window's icon and the desktop's icons
// accept and refuse the same bytes; a transparent pixel is 0.
bool decodeIcon(const BYTE* data, DWORD size, Icon* out) {
    std::optional<IconPixels> pixels = DecodeIconImage(data, size);
    if (!pixels)
        return false;
    out->width = pixels->width;
    out->height = pixels->height;
    out->argb.assign(pixels->indices.size(), 0);
    for (std::size_t i = 0; i < out->argb.size(); ++i) {
        const BYTE* p = pixels->rgba.data() + 4 * i;
        if (p[3] != 0)
            out->argb[i] =
                0xFF000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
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
    const Icon* i = g_icons.find(icon);
    if (!i)
        return false;
    *argb = i->argb.data();
    *width = i->width;
    *height = i->height;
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
    if (!group || size < 6 + 14 || le::word(group + 4) == 0)
        return 0;
    HICON loaded = 0;
    g_icons.forEach([&](HICON h, const Icon& i) {
        if (i.group == group)
            loaded = h;
    });
    if (loaded)
        return loaded;
    WORD imageId = le::word(group + 6 + 12);
    DWORD imageSize = 0;
    auto image = static_cast<const BYTE*>(
        findResource(instance, RT_ICON, MAKEINTRESOURCE(imageId), &imageSize));
    Icon icon;
    if (!image || !decodeIcon(image, imageSize, &icon))
        return 0;
    icon.group = group;
    return g_icons.add(std::move(icon)); // 0 when the table is full
}

// The one cursor the layer knows is the standard arrow, which every top-level window shows.
HCURSOR LoadCursor(HINSTANCE, const char* name) {
    return name == IDC_ARROW ? HCURSOR(1) : 0;
}
