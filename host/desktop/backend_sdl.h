// The desktop window: both screens in one SDL window, input from keyboard,
// mouse, touch and gamepads. The start-up code opens it, runs its frames
// and closes it here; the window's parts are in window.h.
#pragma once

#include <string>

#include "host/common/files/report.h"
#include "host/common/run/backend.h"
#include "host/common/run/run.h"
#include "host/desktop/window_config.h"

namespace host {

struct Window;  // window.h

// Called by the start-up code: opens the window. False with a one-line
// message in *error when there is no display.
bool open_window(const WindowConfig& config, Error* error);
// The open window's record, for what drives it (the viewer) and tests.
Window& desktop_window();
// The window beneath the platform: what it shows and its live input.
const Backend& window_backend();
// Called by the start-up code after the frames: keeps the window's state
// and closes the window.
void close_window();
// A short line over the screens for some seconds (where a screenshot went,
// a file that could not be written); nothing when no window is open.
void show_notice(const std::string& text, double seconds);

// Called by the start-up code once the window is open: starts the run over
// the window and drives its frames until the window is closed, a stop is
// asked for or START ends the game.
void run_in_window(Run* run);
// Whether the loop ended because the player asked to watch the best run
// (WindowConfig::best_run); asking once answers once.
bool window_watch_best_asked();
// Whether the display went away under the window (the X server ended): the
// game then ended as for a closed window, with all it had written.
bool window_display_lost();

}  // namespace host
