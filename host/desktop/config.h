// The player's configuration file: an INI file (read with inih) with the
// window's settings, the keys and the gamepad buttons.
//
//   [window]    scale, layout, scaling, fullscreen, pause_on_focus_loss
//   [keyboard]  A B X Y L R ZL ZR START SELECT DUP DDOWN DLEFT DRIGHT and
//               pause help layout fullscreen screenshot frame_advance
//               fast_forward, each a list of SDL key names
//   [gamepad]   the same names, each a list of SDL game-controller buttons
//
// A bad entry is reported as "FILE:LINE: ..." and keeps its default; the
// rest of the file still counts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/desktop/window_config.h"

namespace host {

// $XDG_CONFIG_HOME/glimby-pixel, or ~/.config/glimby-pixel; empty when
// neither is an absolute path.
std::string config_directory();
// The configuration file in it: glimby-pixel.ini.
constexpr const char* config_file_name = "glimby-pixel.ini";
// A configuration file is a few kilobytes; anything much bigger is no
// configuration file.
constexpr size_t largest_config_file = 1 << 20;

// Applies the entries of a configuration text over *config. One message
// "FILE:LINE: what is wrong" per bad entry in *warnings, file_name naming
// the file.
void parse_config(const std::string& text, const std::string& file_name, WindowConfig* config,
                  std::vector<std::string>* warnings);
// Reads the file at path over *config. A file that is not there changes
// nothing and says nothing; one that cannot be read, is no plain file or is
// over a megabyte is a warning and changes nothing.
void load_config(const std::string& path, WindowConfig* config, std::vector<std::string>* warnings);
// The pictures folder that $XDG_CONFIG_HOME/user-dirs.dirs
// (~/.config/user-dirs.dirs) names, for the screenshots; empty for none.
// Read once, at start-up: a file there that is no plain small file is
// skipped with one line on standard error.
std::string pictures_named_in_user_dirs();
// The default configuration as a file to start from, every entry with a
// comment.
std::string default_config_text();

}  // namespace host
