// The desktop window: both screens in one SDL window, input from keyboard,
// mouse, touch and gamepads. Its frames run in window_loop.h.
#pragma once

#include <string>

#include "host/common/run/backend.h"
#include "host/common/files/report.h"
#include "host/desktop/window_config.h"
#include "host/desktop/window_loop.h"

namespace host {

// Called by the start-up code: opens the window. False with a one-line
// message in *error when there is no display.
bool open_window(const WindowConfig& config, Error* error);
// The window beneath the platform: what it shows and its live input.
const Backend& window_backend();
// Called by the start-up code after the frames: keeps the window's state
// and closes the window.
void close_window();
// A short line over the screens for some seconds (where a screenshot went,
// a file that could not be written); nothing when no window is open.
void show_notice(const std::string& text, double seconds);

}  // namespace host
