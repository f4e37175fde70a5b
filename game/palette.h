// The game's colours, as red, green, blue. The window icon is painted in
// them too.
#pragma once

#include <cstdint>

namespace game {

struct Colour {
    uint8_t red, green, blue;
};

constexpr Colour sky{150, 150, 255};
constexpr Colour ground{20, 170, 20};
constexpr Colour grass{10, 100, 10};
constexpr Colour pipe_colour{100, 100, 100};
constexpr Colour crashed{220, 0, 0};

}  // namespace game
