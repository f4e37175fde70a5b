// The desktop window backend (being built).
#include "platform/backend_sdl.h"

namespace platform {

const Driver* sdl_driver_start(const Options&, std::string* error) {
    *error = "the desktop window is not built yet; run with --headless --replay FILE";
    return nullptr;
}

}  // namespace platform
