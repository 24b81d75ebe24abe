// torvane-icon-export: writes the program's icon, decoded from the very RT_ICON bytes the
// program carries, as a 32 x 32 PNG for the desktop. Usage: torvane-icon-export OUTPUT.png
#include "icon_image.h"
#include "png_writer.h"
#include "resources.h"

#include <cstdio>
#include <optional>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const RESOURCE* icon = nullptr;
    for (int i = 0; i < g_nResources; ++i)
        if (g_Resources[i].type == RT_ICON)
            icon = &g_Resources[i];
    std::optional<IconPixels> pixels =
        icon ? DecodeIconImage(static_cast<const BYTE*>(icon->data), icon->size) : std::nullopt;
    if (!pixels) {
        std::fprintf(stderr, "%s: the program's icon cannot be decoded\n", argv[0]);
        return 1;
    }
    std::vector<BYTE> png = EncodePng(pixels->width, pixels->height, pixels->rgba);

    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::perror(argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
