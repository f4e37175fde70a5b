// A flight: the glimby's motion, the pipes, scoring and the crash.
#pragma once

#include <cstdint>

namespace game {

// Any of these keys newly pressed flaps once.
constexpr uint32_t flap_keys = 0x4410cf43u;

// Called by the frame loop in frames that begin on Playing.
void update_flight(uint32_t keys_down);
// Gives pipe i a new gap from the clock-seeded random source.
void roll_gap(int i);

}  // namespace game
