// The null backend, for replays without a display: it shows nothing and has
// no live input, so the run ends when the replay does.
#pragma once

#include "host/common/run/backend.h"
#include "host/common/run/run.h"

namespace host {

extern const Backend headless_backend;

// The headless frame loop: frames one after another, as fast as the
// processor allows, until the replay runs out, a stop is asked for, START
// ends the game or an output cannot be written (a run that is there to make
// its outputs has nothing left to do then).
void run_headless(Run* run);

}  // namespace host
