/*
 * Turns gamepad buttons and axis readings into handheld key bits. Buttons go through a fixed
 * table, one key each; sticks and triggers are compared with axis_threshold and their bits joined
 * into one mask. Nothing is kept between calls, so the same reading gives the same keys.
 */
#include "host/common/pad_map.h"

#include "platform/input.h"

namespace host {

namespace {

using namespace platform;

struct ButtonEntry {
    PadButton button;
    uint32_t key;
};

constexpr ButtonEntry button_table[] = {
    {PadButton::East, KEY_A},         {PadButton::South, KEY_B},        {PadButton::North, KEY_X},
    {PadButton::West, KEY_Y},         {PadButton::LeftShoulder, KEY_L}, {PadButton::RightShoulder, KEY_R},
    {PadButton::Start, KEY_START},    {PadButton::Back, KEY_SELECT},    {PadButton::DpadUp, KEY_DUP},
    {PadButton::DpadDown, KEY_DDOWN}, {PadButton::DpadLeft, KEY_DLEFT}, {PadButton::DpadRight, KEY_DRIGHT},
};

// Both comparisons are strict: 11000 is still at rest, 11001 counts. A diagonal sets two bits, and
// since y grows downward a negative y means up.
uint32_t stick_keys(int x, int y, uint32_t right, uint32_t left, uint32_t up, uint32_t down) {
    uint32_t keys = 0;
    if (x > axis_threshold) keys |= right;
    if (x < -axis_threshold) keys |= left;
    if (y < -axis_threshold) keys |= up;
    if (y > axis_threshold) keys |= down;
    return keys;
}

}  // namespace

uint32_t key_for_pad_button(PadButton button) {
    for (const ButtonEntry& entry : button_table) {
        if (entry.button == button) {
            return entry.key;
        }
    }
    // Guide, LeftStick and RightStick have no table entry and end here.
    return 0;
}

uint32_t keys_for_axes(const PadAxes& axes) {
    uint32_t keys =
        stick_keys(axes.left_x, axes.left_y, KEY_CPAD_RIGHT, KEY_CPAD_LEFT, KEY_CPAD_UP, KEY_CPAD_DOWN) |
        stick_keys(axes.right_x, axes.right_y, KEY_CSTICK_RIGHT, KEY_CSTICK_LEFT, KEY_CSTICK_UP, KEY_CSTICK_DOWN);
    if (axes.trigger_left > axis_threshold) keys |= KEY_ZL;
    if (axes.trigger_right > axis_threshold) keys |= KEY_ZR;
    return keys;
}

}  // namespace host
