// The window's frame loop: frames paced at the handheld's rate, held while
// the game is paused, the help shows or the window is minimised or hidden.
#pragma once

#include <string>

#include "host/common/run/frame_pacer.h"
#include "host/common/run/run.h"
#include "host/desktop/window_config.h"

namespace host {

// Called as the window opens, once it can be drawn in: how the frames are
// paced (pacing.h).
void loop_open(const WindowConfig& config);
// For the help: what the frames follow, and why.
const std::string& pacing_reason();

// Called by the start-up code once the window is open: starts the run over
// the window and drives its frames until the window is closed, a stop is
// asked for or START ends the game.
void run_in_window(Run* run);
// The steps of run_in_window's loop, also for tests. Before every frame:
// handles the window's events and holds while the game is held (paused,
// help shown, minimised); false once the window is to close. Then: sleeps
// until the next frame is due: at the handheld's rate (or the display's
// with vsync), faster while fast-forward is held, slower in slow motion.
bool window_may_run();
void window_wait_frame();
// Whether the loop ended because the player asked to watch the best run
// (WindowConfig::best_run); asking once answers once.
bool window_watch_best_asked();
// The rate window_wait_frame paces the next frame at; {0, 1} for as fast
// as the machine goes.
FrameRate window_frame_rate();

}  // namespace host
