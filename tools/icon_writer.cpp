// Build tool: writes the program's icon as a PNG file for installation.
//   glimby-icon-writer FILE SCALE [BORDER]
// BORDER pattern pixels around the picture (for a maskable icon) carry its
// edge pixels outwards.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/common/output/icon.h"
#include "host/common/output/picture.h"

int main(int argc, char** argv) {
    const int scale = argc == 3 || argc == 4 ? std::atoi(argv[2]) : 0;
    const int border = argc == 4 ? std::atoi(argv[3]) : 0;
    if (scale < 1 || scale > 64 || border < 0 || border > 16) {
        std::fprintf(stderr, "usage: glimby-icon-writer FILE SCALE (1..64) [BORDER (0..16)]\n");
        return 2;
    }
    const int inner = host::icon_pattern_size * scale;
    const int size = inner + 2 * border * scale;
    const std::vector<uint8_t> picture = host::icon_rgb(scale);
    std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const int from_x = std::min(std::max(x - border * scale, 0), inner - 1);
            const int from_y = std::min(std::max(y - border * scale, 0), inner - 1);
            for (int c = 0; c < 3; c++) {
                rgb[(static_cast<size_t>(y) * size + x) * 3 + c] =
                    picture[(static_cast<size_t>(from_y) * inner + from_x) * 3 + c];
            }
        }
    }
    if (!host::write_png(argv[1], rgb.data(), size, size)) {
        std::fprintf(stderr, "glimby-icon-writer: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
