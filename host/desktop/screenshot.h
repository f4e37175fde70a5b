// F12's picture of both screens: the current layout at scale 1 on black,
// and where it goes.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "host/desktop/window_layout.h"

namespace host {

// Both screens placed as the layout places them at scale 1 (the large
// layout's top screen doubled), RGB rows from the top left. top_rgb is the
// top picture upright (top_to_rgb), bottom_rgb the bottom image.
std::vector<uint8_t> compose_screens(Layout layout, const uint8_t* top_rgb, const uint8_t* bottom_rgb, Size* size);
// $XDG_PICTURES_DIR when it names a directory, else the game's data
// directory ($XDG_DATA_HOME/glimby-pixel or ~/.local/share/glimby-pixel);
// empty when there is neither.
std::string screenshot_directory();
// dir/glimby-pixel-YYYYMMDD-HHMMSS-mmm.png for the given wall-clock time.
std::string screenshot_path(const std::string& dir, const timespec& when);

}  // namespace host
