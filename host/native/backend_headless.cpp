// The null backend, for replays without a display: frames run as fast as
// the processor allows and end when the replay runs out, or at the first
// output that cannot be written: a run that is there to make its outputs
// has nothing left to do then.
#include "host/common/backend.h"
#include "host/common/output_failure.h"

namespace platform {

namespace {

void show_nothing(const uint8_t*, const uint8_t*) {}
bool running_while_outputs_work() { return !output_has_failed(); }
void no_wait() {}
uint64_t no_clock() { return 0; }
void nothing_to_stop() {}

}  // namespace

const Driver headless_driver = {
    show_nothing, running_while_outputs_work, no_wait, nullptr, no_clock, nothing_to_stop,
};

}  // namespace platform
