/*
 * Drives a run frame after frame, unpaced, with a clock that stands at zero.
 */
#include "host/native/backend_headless.h"

namespace host {

namespace {

uint64_t no_clock() { return 0; }

}  // namespace

const Backend headless_backend = {nullptr, nullptr, no_clock};

void run_headless(Run* run) {
    run->start(&headless_backend);
    while (run->frame()) {}
}

}  // namespace host
