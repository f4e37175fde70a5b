// What the host may know of the game between frames, to keep the runs that
// are worth keeping and to ask before a flight is left: whether a flight is
// on or has ended, whether it raised the highscore, and the highscore now. The game decides none of it for the
// host; it only tells.
#pragma once

#include <cstdint>

namespace game {

struct Progress {
    bool flight_over;    // the game-over page is showing
    bool new_highscore;  // the flight that ended last raised the highscore
    uint16_t highscore;  // as loaded at start-up, or as raised since
    bool in_flight;      // a flight is on: the glimby flies between the pipes
};

// Called by the host between frames.
Progress progress();

}  // namespace game
