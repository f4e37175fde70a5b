// What the host may know of the game between frames, to keep the runs that
// are worth keeping, to rank them and to ask before a flight is left:
// whether a flight is on or has ended, whether it raised the highscore, the
// highscore now, the flight's score and whether the game is intact (no
// setting changed). The game decides none of it for the host; it only tells.
#pragma once

#include <cstdint>

namespace game {

struct Progress {
    bool flight_over;    // the game-over page is showing
    bool new_highscore;  // the flight that ended last raised the highscore
    uint16_t highscore;  // as loaded at start-up, or as raised since
    uint16_t score;      // of the flight running or ended last
    bool game_intact;    // every setting at its default since the last restore
    bool in_flight;      // a flight is on: the glimby flies between the pipes
};

// Called by the host between frames.
Progress progress();

}  // namespace game
