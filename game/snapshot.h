// The game's whole state between two frames, for the host to keep and put
// back: a run restored from it and given the same input goes on exactly as
// the run it was taken from.
#pragma once

#include <cstddef>

namespace game {

struct Snapshot {
    // The state record and the random source, as plain bytes: the host
    // keeps them and looks at none of them.
    alignas(8) unsigned char bytes[96];
};

// Called by the host between frames.
void take_snapshot(Snapshot* out);
void restore_snapshot(const Snapshot& snapshot);

}  // namespace game
