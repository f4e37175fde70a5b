#include "platform/system.h"

#include "platform/internal.h"

namespace platform {

bool app_running() { return port().running(); }

void wait_vblank() { port().wait_frame(); }

uint64_t clock_ms() { return port().clock_ms(); }

}  // namespace platform
