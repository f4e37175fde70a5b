// What the player does to the window: SDL's events for keys, the mouse,
// fingers, gamepads and the window itself. Keys, buttons and clicks go to
// the window's own actions first (window_actions.h); what those leave are
// the handheld's keys and stylus, read once per frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "host/common/run/backend.h"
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
// The mouse cursor hides after a while without motion.
void hide_idle_cursor();
// Everything held is let go: pausing, resuming and the focus lost.
void release_live_input();
// The stylus is lifted: the screens moved under the pointer.
void lift_styluses();
// The pad pointer on or off.
void toggle_pad_pointer();
// Where the pad pointer is on the bottom screen while it is on; false
// while it is off.
bool pad_pointer_at(uint16_t* px, uint16_t* py, bool* touching);
// The held keys and stylus for this frame.
void read_live_input(HeldInput* out);
// The live clock, milliseconds of the wall clock, read with the input.
uint64_t live_clock_ms();
// The next frame reads these instead (a rewind shows a frame again with
// the input and the clock it had then).
void force_next_input(const HeldInput& held, uint64_t clock_ms);
// What the last frame read; whether frames read the player's input yet (a
// replay may feed them first).
const HeldInput& last_input();
uint64_t last_clock_ms();
bool live_input_read();

// A viewer over the window (viewer_window.h): while one is set, a key goes
// to it first and goes no further when it takes it, no key reaches the
// game, and its lines show on the bottom screen. The left mouse button
// goes to it first too (pressed: true; dragged: false, at each motion
// while the press it took is held), at an output pixel. Null for none.
struct WindowWatcher {
    bool (*key)(int32_t keycode);
    std::vector<std::string> (*lines)();
    bool (*pointer)(double ox, double oy, bool pressed);
};
void set_window_watcher(const WindowWatcher* watcher);
bool window_watching();
// The viewer's lines; none without one.
std::vector<std::string> watcher_lines();

}  // namespace host
