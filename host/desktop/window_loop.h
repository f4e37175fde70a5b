// The window's frame loop: frames paced at the handheld's rate, held while
// the game is paused, the help shows or the window is minimised or hidden.
#pragma once

#include "host/common/run/frame_pacer.h"
#include "host/desktop/window.h"

namespace host {

// Called as the window opens, once it can be drawn in: how the frames are
// paced (pacing.h), and why, for the help.
void loop_open(Window& w, const WindowConfig& config);

// The steps of the frame loop (run_in_window, backend_sdl.h). Before every
// frame: handles the window's events and holds while the game is held
// (paused, help shown, minimised); false once the window is to close.
// Then: sleeps until the next frame is due: at the handheld's rate (or the
// display's with vsync), faster while fast-forward is held, slower in slow
// motion.
bool window_may_run(Window& w);
void window_wait_frame(Window& w);
// The rate window_wait_frame paces the next frame at; {0, 1} for as fast
// as the machine goes.
FrameRate window_frame_rate(const Window& w);

}  // namespace host
