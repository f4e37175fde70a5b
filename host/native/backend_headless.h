// The null backend, for replays without a display: it shows nothing and has
// no live input, so the run ends when the replay does.
#pragma once

#include "host/common/run/backend.h"
#include "host/common/run/run.h"

namespace host {

extern const Backend headless_backend;

// The headless frame loop of a checking run: frames one after another, as
// fast as the processor allows, until the run is over (Run::Mode::Check).
void run_headless(Run* run);

}  // namespace host
