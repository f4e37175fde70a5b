// Which handheld key each gamepad control stands for, by the control's
// position on the pad, so that the desktop (SDL's game controllers) and the
// page (the Gamepad API's standard mapping) map alike. The keys' own table
// (handheld_keys.h) says where each key sits on a pad.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The buttons of a standard gamepad, named by position.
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

// The axes of a standard gamepad, on SDL's scale: sticks -32768..32767 with
// y growing downward, triggers 0..32767.
enum class PadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight };

// Where a pad has a handheld key: a button, or an axis pushed past the
// threshold one way (direction -1 or +1).
struct PadControl {
    enum class Kind { None, Button, Axis };
    Kind kind;
    PadButton button;
    PadAxis axis;
    int direction;
};
constexpr PadControl pad_button(PadButton button) { return {PadControl::Kind::Button, button, PadAxis::LeftX, 0}; }
constexpr PadControl pad_axis(PadAxis axis, int direction) {
    return {PadControl::Kind::Axis, PadButton::South, axis, direction};
}

// Where a control sits, for the help: "south", "left shoulder", "the
// middle button", "left stick up", "right trigger".
std::string pad_place(const PadControl& control);

// The key bit of a button, 0 for buttons that are no handheld key. The
// handheld has A east, B south, X north, Y west.
uint32_t key_for_pad_button(PadButton button);

// A stick or trigger counts only past a third of its travel, so a pad at
// rest or a worn stick does not flap.
constexpr int axis_threshold = 11000;

// One reading of a gamepad's axes.
struct PadAxes {
    int left_x, left_y, right_x, right_y, trigger_left, trigger_right;
    int of(PadAxis axis) const;
};
// The left stick as the Circle Pad, the right one as the C-stick, the
// triggers as ZL and ZR.
uint32_t keys_for_axes(const PadAxes& axes);

}  // namespace host
