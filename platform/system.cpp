#include "platform/system.h"

#include "host/common/session.h"

namespace platform {

bool app_running() {
    if (stop_signal() != 0 || !session_has_input()) {
        return false;
    }
    return current_driver()->running() && stop_signal() == 0;
}

void wait_vblank() {
    current_driver()->wait_frame();
}

uint64_t clock_ms() {
    return session_clock();
}

}  // namespace platform
