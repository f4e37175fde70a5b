// The null backend, for replays without a display: it shows nothing, never
// waits and has no live input, so frames run as fast as the processor
// allows and the run ends when the replay does, or at the first output that
// cannot be written: a run that is there to make its outputs has nothing
// left to do then.
#pragma once

#include "host/common/backend.h"

namespace host {

extern const Backend headless_backend;

}  // namespace host
