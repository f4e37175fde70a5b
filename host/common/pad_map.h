// Which handheld key each gamepad control stands for, by the control's
// position on the pad, so that the desktop (SDL's game controllers) and the
// page (the Gamepad API's standard mapping) map alike.
#pragma once

#include <cstdint>

namespace host {

// The controls of a standard gamepad, named by position.
enum class PadButton {
    South,
    East,
    West,
    North,
    LeftShoulder,
    RightShoulder,
    Back,
    Start,
    Guide,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    LeftStick,
    RightStick,
};

// The key bit of a button, 0 for buttons that are no handheld key. The
// handheld has A east, B south, X north, Y west.
uint32_t key_for_pad_button(PadButton button);

// A stick or trigger counts only past a third of its travel, so a pad at
// rest or a worn stick does not flap.
constexpr int axis_threshold = 11000;

// One reading of a gamepad's axes on SDL's scale: sticks -32768..32767 with
// y growing downward, triggers 0..32767.
struct PadAxes {
    int left_x, left_y, right_x, right_y, trigger_left, trigger_right;
};
// The left stick as the Circle Pad, the right one as the C-stick, the
// triggers as ZL and ZR.
uint32_t keys_for_axes(const PadAxes& axes);

}  // namespace host
