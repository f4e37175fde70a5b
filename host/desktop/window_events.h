// Where each of SDL's events goes: the viewer first while one is set, then
// the window's own actions (window_actions.h), then the game's keys and
// stylus (window_input.h); and the window's own events to its sizing and
// drawing.
#pragma once

#include "host/desktop/window.h"

namespace host {

// Handles every event that came since the last call.
void handle_pending_events(Window& w);
// Waits for the next event, at most timeout_ms, and handles it.
void wait_for_event(Window& w, int timeout_ms);

}  // namespace host
