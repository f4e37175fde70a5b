// A flight: the glimby's motion, the pipes, scoring and the crash.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace game {

// Any of these keys newly pressed flaps once: the buttons, the shoulders,
// up on the D-pad, the Circle Pad and the C-stick, and a new touch.
constexpr uint32_t flap_keys = platform::KEY_A | platform::KEY_B | platform::KEY_X | platform::KEY_Y | platform::KEY_L |
                               platform::KEY_R | platform::KEY_ZL | platform::KEY_ZR | platform::KEY_DUP |
                               platform::KEY_CPAD_UP | platform::KEY_CSTICK_UP | platform::KEY_TOUCH;
static_assert(flap_keys == 0x4410cf43u);

// Called by the frame loop in frames that begin on Playing.
void update_flight(uint32_t keys_down);
// Gives pipe i a new gap from the clock-seeded random source.
void roll_gap(int i);

}  // namespace game
