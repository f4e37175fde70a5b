// What a kind of host provides for showing frames and reading live input:
// the headless runner, the desktop window or the web page. One backend runs
// per process; the session (session.h) puts it beneath the platform. When
// frames run is the host's own loop's business, not the backend's.
// Not a platform::Port: the session's port puts the replay or the tape,
// the recorders and the frame output between the backend and the platform.
#pragma once

#include <cstdint>

#include "platform/port.h"

namespace host {

using platform::HeldInput;

struct Backend {
    // Called with the frame just put on display: the top buffer in its
    // column-major layout and the bottom image (RGB rows). Null for a
    // backend that shows nothing (headless), whose frames are painted only
    // for the frame output.
    void (*show)(const uint8_t* top, const uint8_t* bottom_rgb);
    // Called once no replay frame is left: the live input. Null for a
    // backend without one, whose run ends with the replay.
    void (*read_input)(HeldInput* out);
    // The live clock in milliseconds, read with read_input.
    uint64_t (*clock_ms)();
};

}  // namespace host
