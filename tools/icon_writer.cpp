// Build tool: writes the program's icon as a PNG file for installation.
//   glimby-icon-writer FILE SCALE
#include <cstdio>
#include <cstdlib>

#include "host/common/icon.h"
#include "host/common/picture.h"

int main(int argc, char** argv) {
    const int scale = argc == 3 ? std::atoi(argv[2]) : 0;
    if (scale < 1 || scale > 64) {
        std::fprintf(stderr, "usage: glimby-icon-writer FILE SCALE (1..64)\n");
        return 2;
    }
    const int size = host::icon_pattern_size * scale;
    if (!host::write_png(argv[1], host::icon_rgb(scale).data(), size, size)) {
        std::fprintf(stderr, "glimby-icon-writer: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
