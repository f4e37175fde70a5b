/*
 * Paints the icon by enlarging a small pattern of letters: each output pixel finds its letter, and
 * the letter is looked up as a colour. Apart from the falling glimby's, the colours are the game's
 * own constants.
 */
#include "host/common/output/icon.h"

#include <cstddef>

#include "game/palette.h"

namespace host {

namespace {

// s sky, p pipe, g glimby, l grass line, d ground.
constexpr const char* pattern[icon_pattern_size] = {
    "sssssssssppppsss", "sssssssssppppsss", "sssssssssppppsss", "sssssssssppppsss",
    "sssssssssppppsss", "ssssssssssssssss", "ssggggssssssssss", "ssggggssssssssss",
    "ssggggssssssssss", "ssggggssssssssss", "ssssssssssssssss", "sssssssssppppsss",
    "sssssssssppppsss", "llllllllllllllll", "dlddddlddddldddd", "dddddddddddddddd",
};

// The glimby as it falls, at velocity -10 (the scene's velocity colour).
constexpr game::Colour falling_glimby{225, 174, 174};

game::Colour colour_of(char c) {
    switch (c) {
        case 'p': return game::pipe_colour;
        case 'g': return falling_glimby;
        case 'l': return game::grass;
        case 'd': return game::ground;
        default: return game::sky;
    }
}

}  // namespace

std::vector<uint8_t> icon_rgb(int scale) {
    const int size = icon_pattern_size * scale;
    // The cast comes first so that the whole product is worked out in size_t, not int.
    std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            // Integer division repeats each letter scale times both ways: at scale 3, x from 0 to
            // 2 reads column 0 and x 47 reads column 15.
            const game::Colour c = colour_of(pattern[y / scale][x / scale]);
            uint8_t* p = &rgb[(static_cast<size_t>(y) * size + x) * 3];
            p[0] = c.red;
            p[1] = c.green;
            p[2] = c.blue;
        }
    }
    return rgb;
}

}  // namespace host
