// How the window paces its frames. The game runs at the handheld's 59.83
// frames a second; a 60 Hz display then shows one frame twice about every
// 6 s, a hitch in a game that scrolls all the time. Where the display's
// refresh is within 1% of the game's rate, the frames are presented with
// vsync instead, one game frame per refresh (the game then runs that much
// faster, as emulators do); elsewhere they run on the game's own clock.
// Either way every frame runs with its own input, so recordings are exact.
#pragma once

#include <string>

#include "host/common/run/frame_pacer.h"
#include "host/desktop/window_config.h"

namespace host {

// The display's rate, taken for the game's within this share of it.
constexpr double vsync_tolerance = 0.01;

struct PacingChoice {
    bool vsync;
    std::string reason;  // for the help: what the frames follow, and why
};

// The choice for the setting, the display's refresh rate in Hz (0 when it
// is not known: then never vsync) and whether the way of drawing can wait
// for the display's refresh (SDL's renderer can; the processor's surface
// cannot).
PacingChoice choose_pacing(Vsync setting, int display_hz, bool drawing_can_wait);

// The pace of the frames: with vsync a little faster than the display, so
// that the display's refresh, which the presentation waits for, sets it
// (and a driver that does not wait still gets no faster than that). Only
// for a known rate.
FrameRate vsync_rate(int display_hz);
// Fast-forward at rate times the handheld's rate; slow motion at percent
// of it.
FrameRate fast_rate(int rate);
FrameRate slow_rate(int percent);

}  // namespace host
