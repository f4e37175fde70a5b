// The window's size: the layout at the player's scale, made smaller where
// the desktop has no room for it, the size the player gives it by hand,
// fullscreen, and where the screens go in it.
#pragma once

#include <string>

#include "host/desktop/window_config.h"
#include "host/desktop/window_layout.h"

namespace host {

// Before the window is made: the layout, scale and scaling it opens with,
// and the size to make it at.
Size sizing_open(const WindowConfig& config);
Layout current_layout();
// The screens in a drawing of this size, as the layout and scaling place
// them.
Placement current_placement(const Size& out);
// F10: the next layout, at the player's scale unless the window is
// fullscreen or maximised.
void change_layout();
bool fullscreen();
void toggle_fullscreen();
// The window was resized, by the player or by the program.
void on_resized(int w, int h);
// How the window is left, as the window state keeps it.
std::string sizing_state_text();

}  // namespace host
