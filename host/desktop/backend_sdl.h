// The desktop window: both screens in one SDL window, input from keyboard,
// mouse, touch and gamepads, frames paced at the handheld's rate.
#pragma once

#include <string>

#include "host/common/backend.h"
#include "host/desktop/window_config.h"

namespace host {

// Called by the start-up code: opens the window. Null with a one-line
// message in *error when there is no display.
const Backend* open_window(const WindowConfig& config, std::string* error);
// Called by the start-up code after the game's main: closes the window.
void close_window();
// A short line over the screens for some seconds (where a screenshot went,
// a file that could not be written); nothing when no window is open.
void show_notice(const std::string& text, double seconds);

}  // namespace host
