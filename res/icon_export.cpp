// SPDX-License-Identifier: MIT
// torvane-icon-export: writes the program's icon, decoded from the very RT_ICON bytes the
// program carries, as a PNG for the desktop, at its own 32 x 32 or scaled by a whole factor
// without smoothing. Usage: torvane-icon-export OUTPUT.png [SIZE]
#include "icon_image.h"
#include "png_writer.h"
#include "resources.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

static std::optional<IconPixels> ProgramIcon() {
    const RESOURCE* icon = nullptr;
    for (int i = 0; i < g_nResources; ++i)
        if (g_Resources[i].type == RT_ICON)
            icon = &g_Resources[i];
    if (!icon)
        return std::nullopt;
    return DecodeIconImage(static_cast<const BYTE*>(icon->data), icon->size);
}

static bool WriteFile(const char* path, const std::vector<BYTE>& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok)
        std::remove(path);
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [SIZE]\n", argv[0]);
        return 2;
    }
    std::optional<IconPixels> pixels = ProgramIcon();
    if (!pixels) {
        std::fprintf(stderr, "%s: the program's icon cannot be decoded\n", argv[0]);
        return 1;
    }
    if (argc == 3) {
        char* end = nullptr;
        long size = std::strtol(argv[2], &end, 10);
        if (*end != '\0' || size <= 0 || size > 1024 ||
            !(pixels = ScaleIconImage(*pixels, int(size)))) {
            std::fprintf(stderr, "%s: %s is no whole multiple or divisor of the icon's size\n",
                         argv[0], argv[2]);
            return 2;
        }
    }
    if (!WriteFile(argv[1], EncodePng(pixels->width, pixels->height, pixels->rgba))) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
