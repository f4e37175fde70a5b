/*
 * Enlarges a small letter pattern into a square RGB image, each letter becoming a block of scale
 * by scale pixels in its colour. The bytes run row by row from the top, three to a pixel, with no
 * padding between rows.
 */
#include "host/common/icon.h"

#include <cstddef>

namespace platform {

namespace {

// s sky, p pipe, g glimby, l grass line, d ground.
constexpr const char* pattern[icon_pattern_size] = {
    "sssssssssppppsss",
    "sssssssssppppsss",
    "sssssssssppppsss",
    "sssssssssppppsss",
    "sssssssssppppsss",
    "ssssssssssssssss",
    "ssggggssssssssss",
    "ssggggssssssssss",
    "ssggggssssssssss",
    "ssggggssssssssss",
    "ssssssssssssssss",
    "sssssssssppppsss",
    "sssssssssppppsss",
    "llllllllllllllll",
    "dlddddlddddldddd",
    "dddddddddddddddd",
};

struct Colour {
    uint8_t r, g, b;
};

// The game's own colours, the glimby as it falls.
Colour colour_of(char c) {
    switch (c) {
        case 'p': return {100, 100, 100};
        case 'g': return {225, 174, 174};
        case 'l': return {10, 100, 10};
        case 'd': return {20, 170, 20};
        // Sky, and whatever letter has no case of its own.
        default: return {150, 150, 255};
    }
}

}  // namespace

std::vector<uint8_t> icon_rgb(int scale) {
    const int size = icon_pattern_size * scale;
    std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            // Integer division picks the letter: at scale 2, x = 19 and y = 0 read column 9 of row
            // 0, a p.
            const Colour c = colour_of(pattern[y / scale][x / scale]);
            uint8_t* p = &rgb[(static_cast<size_t>(y) * size + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    return rgb;
}

}  // namespace platform
