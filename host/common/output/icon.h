// The program's icon: a glimby between two pipes above the grass, drawn
// from a 16 x 16 pixel pattern so the window icon and the installed PNG
// files are the same picture.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

constexpr int icon_pattern_size = 16;

// The icon at 16 * scale pixels square, RGB rows from the top left, each
// pattern pixel a scale x scale block.
std::vector<uint8_t> icon_rgb(int scale);

}  // namespace host
