// A replay held whole in memory, for a viewer that goes back and forth in
// it: the input and clock of every frame, looked up by the frame's index.
// Frames that hold the same input and read the clock the same way share one
// entry, so a run of an hour takes little room.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/replay/replay.h"

namespace host {

// The longest run a viewer takes: four hours at 60 frames a second.
constexpr uint64_t tape_max_frames = 4ull * 60 * 60 * 60;

class ReplayTape {
public:
    // Reads every frame of an opened replay. False with one line in *error,
    // naming the replay as `name`, when it holds more than tape_max_frames
    // frames or changed while it was read.
    bool load(ReplayReader* reader, const std::string& name, Error* error);
    uint64_t frames() const { return frames_; }
    // Frame `index` (from 0), which must be below frames().
    void frame(uint64_t index, HeldInput* held, uint64_t* clock) const;

private:
    // Frames from `first` on, up to the next entry's first.
    struct Entry {
        uint64_t first;
        HeldInput held;
        bool clock_by_index;  // each frame k reads k * 1000 / 60
        uint64_t clock;       // otherwise every frame reads this
    };
    std::vector<Entry> entries_;
    uint64_t frames_ = 0;
};

}  // namespace host
