// What the server learns of a run by playing it: its frames, the flights it
// flew and the clock each flight read. The live-clock rule and the score are
// judged from this alone (clock_rule.h).
#pragma once

#include <cstdint>
#include <vector>

namespace host::server {

// The clock as the game read it, in a frame counted from 0 as the replay
// counts them. A frame reads one clock however often the game asks.
struct ClockRead {
    uint64_t frame;
    uint64_t clock;
};

struct Flight {
    std::vector<ClockRead> reads;
    bool ended = false;       // it crashed before the run ended
    uint16_t score = 0;       // at the crash, or when the run ended
    bool game_intact = true;  // at the crash: no setting changed
};

struct RunRecord {
    uint64_t frames = 0;  // frames played
    std::vector<Flight> flights;
};

}  // namespace host::server
