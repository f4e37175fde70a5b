// The desktop window: both screens in one SDL window, input from keyboard,
// mouse, touch and gamepads, frames paced at the handheld's rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/backend.h"
#include "host/common/report.h"
#include "host/common/run.h"
#include "host/desktop/window_config.h"

namespace host {

// Called by the start-up code: opens the window. False with a one-line
// message in *error when there is no display.
bool open_window(const WindowConfig& config, Error* error);
// Called by the start-up code once the window is open: starts the run over
// the window and drives its frames, paced at the handheld's rate and held
// while paused, minimised or showing help, until the window is closed, a
// stop is asked for or START ends the game.
void run_in_window(Run* run);
// The steps of run_in_window's loop, also for tests. Before every frame:
// handles the window's events and holds while the game is held (paused,
// help shown, minimised); false once the window is to close. Then: sleeps
// until the next frame is due (fast-forward: not at all).
bool window_may_run();
void window_wait_frame();
// Whether the loop ended because the player asked to watch the best run
// (WindowConfig::best_run); asking once answers once.
bool window_watch_best_asked();
// The window beneath the platform: what it shows and its live input.
const Backend& window_backend();
// Called by the start-up code after the frames: closes the window.
void close_window();
// A viewer over the window (viewer_window.h): while one is set, a key goes
// to it first and goes no further when it takes it, no key reaches the
// game, and its lines show over the top edge of the screens. Null for none.
struct WindowWatcher {
    bool (*key)(int32_t keycode);
    std::vector<std::string> (*lines)();
};
void set_window_watcher(const WindowWatcher* watcher);
// A short line over the screens for some seconds (where a screenshot went,
// a file that could not be written); nothing when no window is open.
void show_notice(const std::string& text, double seconds);

}  // namespace host
