// What a display backend provides beneath the platform layer. One backend
// runs per process, chosen by the host start-up code: the headless one
// (no window, input from a replay only) or the desktop window.
#pragma once

#include <cstdint>

#include "platform/input.h"

namespace platform {

struct Driver {
    // Called by present_screens with the frame just put on display: the top
    // buffer in its column-major layout and the bottom image (RGB rows).
    void (*show)(const uint8_t* top, const uint8_t* bottom_rgb);
    // Called by app_running: handles the host's events; false once the
    // program is to close. Blocks while the host holds the program.
    bool (*running)();
    // Called by wait_vblank: returns when the next frame is due.
    void (*wait_frame)();
    // Called by scan_input once no replay frame is left: the live input.
    // Null for a backend without one, whose run ends with the replay.
    void (*read_input)(HeldInput* out);
    // The live clock in milliseconds, read with read_input.
    uint64_t (*clock_ms)();
    // Called once by the host after the game's main has returned.
    void (*stop)();
};

// The null backend: shows nothing, never waits, has no live input.
extern const Driver headless_driver;

// Called by the host start-up code before the game's main.
void set_driver(const Driver* driver);
const Driver* current_driver();

}  // namespace platform
