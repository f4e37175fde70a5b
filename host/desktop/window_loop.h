// The window's frame loop: frames paced at the handheld's rate, held while
// the game is paused, the help shows or the window is minimised or hidden.
#pragma once

#include "host/common/run.h"

namespace host {

// Called by the start-up code once the window is open: starts the run over
// the window and drives its frames until the window is closed, a stop is
// asked for or START ends the game.
void run_in_window(Run* run);
// The steps of run_in_window's loop, also for tests. Before every frame:
// handles the window's events and holds while the game is held (paused,
// help shown, minimised); false once the window is to close. Then: sleeps
// until the next frame is due (fast-forward: not at all).
bool window_may_run();
void window_wait_frame();

}  // namespace host
