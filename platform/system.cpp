#include "platform/system.h"

#include "platform/internal.h"

namespace platform {

bool app_running() { return port().running(); }

// The host runs each frame at its vertical blank, so by the time the game
// asks, the blank has come.
void wait_vblank() {}

uint64_t clock_ms() { return port().clock_ms(); }

}  // namespace platform
