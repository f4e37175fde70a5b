// What the player does to the window: SDL's events for keys, the mouse,
// fingers, gamepads and the window itself, turned into the handheld's keys
// and stylus or into the window's own actions (pause, help, layout,
// fullscreen, screenshot, frame advance, fast-forward), which are done here.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "host/common/backend.h"
#include "host/desktop/window_config.h"

namespace host {

// Called as the window opens, with its bindings and settings.
void input_open(const WindowConfig& config);
// Lets go of the pads and shows the cursor again.
void input_close();
// Handles every event that came since the last call.
void handle_pending_events();
// Waits for the next event, at most timeout_ms, and handles it.
void wait_for_event(int timeout_ms);
// Whether the player asked to close the window (or it went from outside).
bool window_quit_asked();
// Whether the next frame may run: not paused (or stepping one frame) and
// the help not showing.
bool frame_may_run();
bool game_paused();
// Whether the fast-forward key is held.
bool fast_forward_held();
// The mouse cursor hides after a while without motion.
void hide_idle_cursor();
// The held keys and stylus for this frame.
void read_live_input(HeldInput* out);
// What the window lays over the screens: dimmed while paused or showing the
// help, and the lines of either; none when empty.
bool window_dimmed();
std::vector<std::string> centre_lines();

}  // namespace host
