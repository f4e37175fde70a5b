// A snapshot of the whole running game between two frames: the game's
// state, the platform's and where the session's tape is. A run restored
// from one presents the same frames, byte for byte, as the run it was
// taken from; this is how a viewer seeks. Taken and restored through the
// session (session.cpp).
#pragma once

#include <cstdint>

#include "game/snapshot.h"
#include "platform/port.h"

namespace host {

struct Snapshot {
    game::Snapshot game;
    platform::Snapshot platform;
    uint64_t tape_next;  // the tape's frame the next scan reads
};

void take_snapshot(Snapshot* out);
void restore_snapshot(const Snapshot& snapshot);

}  // namespace host
