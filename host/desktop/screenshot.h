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
// The pictures folder as user-dirs.dirs (xdg-user-dirs) names it: the
// value of XDG_PICTURES_DIR, "$HOME/..." or an absolute path in double
// quotes. Empty when the text sets none, or sets it to the home folder
// itself (which is how that file turns a folder off).
std::string pictures_in_user_dirs(const std::string& text, const std::string& home);
// Where F12 writes, as desktop programs find the pictures folder:
// $XDG_PICTURES_DIR, else `named` (what user-dirs.dirs names, read once at
// start-up: pictures_named_in_user_dirs in config.h), else
// ~/Pictures, each only when it is a directory; else the game's data
// directory ($XDG_DATA_HOME/glimby-pixel or ~/.local/share/glimby-pixel).
// Empty when there is none of them.
std::string screenshot_directory(const std::string& named);
// dir/glimby-pixel-YYYYMMDD-HHMMSS-mmm.png for the given wall-clock time.
std::string screenshot_path(const std::string& dir, const timespec& when);
// F12: the frame as the layout shows it, written into dir (where
// screenshots go, empty for nowhere); where it went, or why it did not, is
// said on standard error and returned for a notice over the screens.
std::string save_screenshot(Layout layout, const uint8_t* top, const uint8_t* bottom_rgb, const std::string& dir);

}  // namespace host
