// The null backend, for replays without a display: it shows nothing, never
// waits and has no live input, so frames run as fast as the processor
// allows and the run ends when the replay does.
#pragma once

#include "host/common/backend.h"

namespace host {

extern const Backend headless_backend;

}  // namespace host
