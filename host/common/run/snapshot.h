// A snapshot of the whole running game between two frames: the game's
// state and the platform's. A run restored from one and given the same
// input from there presents the same frames, byte for byte, as the run it
// was taken from; this is how a viewer seeks. The host's own side (which
// input comes next) is the caller's to keep with it.
#pragma once

#include "game/snapshot.h"
#include "platform/port.h"

namespace host {

struct Snapshot {
    game::Snapshot game;
    platform::Snapshot platform;
};

inline void take_snapshot(Snapshot* out) {
    game::take_snapshot(&out->game);
    platform::take_snapshot(&out->platform);
}

inline void restore_snapshot(const Snapshot& snapshot) {
    game::restore_snapshot(snapshot.game);
    platform::restore_snapshot(snapshot.platform);
}

}  // namespace host
