/*
 * Packs a replay into runs of like frames and finds a frame's input and clock again by binary
 * search. Loading appends entries in frame order, the first at frame 0, and the lookup relies on
 * that order.
 */
#include "host/common/replay/replay_tape.h"

#include <algorithm>

namespace host {

namespace {

// The clock a frame reads in a replay line without clock=.
uint64_t clock_of_index(uint64_t index) { return index * 1000 / 60; }

bool same_input(const HeldInput& a, const HeldInput& b) {
    return a.keys == b.keys && a.touched == b.touched && a.px == b.px && a.py == b.py;
}

}  // namespace

bool ReplayTape::load(ReplayReader* reader, const std::string& name, Error* error) {
    entries_.clear();
    frames_ = 0;
    HeldInput held{};
    uint64_t clock = 0;
    while (reader->next(&held, &clock)) {
        if (frames_ == tape_max_frames) {
            error->message = name + ": the run is longer than the viewer takes (" + std::to_string(tape_max_frames) +
                     " frames, four hours)";
            return false;
        }
        const bool by_index = clock == clock_of_index(frames_);
        // Frames without clock= read 0, 16, 33 and so on, yet share one entry, which keeps only
        // the rule; a fixed clock joins only its equal.
        const bool joins = !entries_.empty() && same_input(entries_.back().held, held) &&
                           (entries_.back().clock_by_index ? by_index : entries_.back().clock == clock);
        if (!joins) {
            entries_.push_back({frames_, held, by_index, clock});
        }
        frames_++;
    }
    if (reader->changed()) {
        error->message = name + ": the replay changed while it was read";
        return false;
    }
    return true;
}

void ReplayTape::frame(uint64_t index, HeldInput* held, uint64_t* clock) const {
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), index,
                                        [](uint64_t i, const Entry& e) { return i < e.first; });
    // The entry found is the first one past the index, so the one before holds it: with entries at
    // 0 and 10, index 9 finds the second and steps back.
    const Entry& entry = *(after - 1);
    *held = entry.held;
    *clock = entry.clock_by_index ? clock_of_index(index) : entry.clock;
}

}  // namespace host
