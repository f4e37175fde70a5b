// Which handheld key each keyboard key and gamepad control stands for.
// Tables and bit arithmetic only: SDL's key and button names are used, none
// of its functions.
#pragma once

#include <SDL_gamecontroller.h>
#include <SDL_keycode.h>

#include <cstdint>

namespace host {

// The key bit of a keyboard key, 0 for keys that are no handheld key.
uint32_t key_for_keycode(SDL_Keycode keycode);
// The key bit of a gamepad button, 0 for buttons that are none.
uint32_t key_for_button(SDL_GameControllerButton button);

// A stick or trigger counts only past a third of its travel, so a pad at
// rest or a worn stick does not flap.
constexpr int axis_threshold = 11000;

// One reading of a gamepad's axes, as SDL gives them (sticks -32768..32767
// with y growing downward, triggers 0..32767).
struct PadAxes {
    int left_x, left_y, right_x, right_y, trigger_left, trigger_right;
};
// The left stick as the Circle Pad, the right one as the C-stick, the
// triggers as ZL and ZR.
uint32_t keys_for_axes(const PadAxes& axes);

}  // namespace host
