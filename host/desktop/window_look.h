// How the window looks around and over the screens, the same whichever way
// it is drawn.
#pragma once

#include <cstdint>

namespace host {

struct Rgb {
    uint8_t r, g, b;
};

// A thin, dim line around each screen, in the surround only (the screens
// are drawn over it): it shows where the black bottom screen can be touched.
constexpr Rgb screen_frame_colour = {48, 48, 56};

// Paused, or with the help showing, the whole window lies under black of
// this opacity (of 255).
constexpr uint8_t dimming = 150;

}  // namespace host
