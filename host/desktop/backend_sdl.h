// The desktop window backend, built when SDL2 is there.
#pragma once

#include <string>

#include "host/common/backend.h"
#include "host/native/options.h"

namespace platform {

// Called by the host start-up code: opens the window. Null with a one-line
// message in *error when there is no display.
const Driver* sdl_driver_start(const Options& options, std::string* error);

}  // namespace platform
