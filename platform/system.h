// The run loop, frame pacing and the clock.
#pragma once

#include <cstdint>

namespace platform {

// Called by the game's main before the first frame and after every frame:
// false once the program is asked to close (window closed, signal, replay run
// out).
bool app_running();
// Called first in every frame: returns at the next vertical blank. The host
// starts every frame at its blank, so nothing is left to wait for then.
void wait_vblank();
// Called by the game when it seeds its random source: milliseconds. The value
// is taken once per frame at scan_input, so a replay can fix it.
uint64_t clock_ms();

}  // namespace platform
