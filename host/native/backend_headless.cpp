// The null backend, for replays without a display: frames run as fast as
// the processor allows and end when the replay runs out.
#include "host/common/backend.h"

namespace platform {

namespace {

void show_nothing(const uint8_t*, const uint8_t*) {}
bool always_running() { return true; }
void no_wait() {}
uint64_t no_clock() { return 0; }
void nothing_to_stop() {}

}  // namespace

const Driver headless_driver = {
    show_nothing, always_running, no_wait, nullptr, no_clock, nothing_to_stop,
};

}  // namespace platform
