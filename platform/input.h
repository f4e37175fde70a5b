// Buttons and touch. The held state comes from the host through its port (a
// replay file, or the desktop's keyboard, mouse and gamepads); this module
// turns it into the newly pressed set the game reads.
#pragma once

#include <cstdint>

namespace platform {

// Key bits of the key set.
constexpr uint32_t KEY_A = 1u << 0;
constexpr uint32_t KEY_B = 1u << 1;
constexpr uint32_t KEY_SELECT = 1u << 2;
constexpr uint32_t KEY_START = 1u << 3;
constexpr uint32_t KEY_DRIGHT = 1u << 4;
constexpr uint32_t KEY_DLEFT = 1u << 5;
constexpr uint32_t KEY_DUP = 1u << 6;
constexpr uint32_t KEY_DDOWN = 1u << 7;
constexpr uint32_t KEY_R = 1u << 8;
constexpr uint32_t KEY_L = 1u << 9;
constexpr uint32_t KEY_X = 1u << 10;
constexpr uint32_t KEY_Y = 1u << 11;
constexpr uint32_t KEY_ZL = 1u << 14;
constexpr uint32_t KEY_ZR = 1u << 15;
constexpr uint32_t KEY_TOUCH = 1u << 20;
constexpr uint32_t KEY_CSTICK_RIGHT = 1u << 24;
constexpr uint32_t KEY_CSTICK_LEFT = 1u << 25;
constexpr uint32_t KEY_CSTICK_UP = 1u << 26;
constexpr uint32_t KEY_CSTICK_DOWN = 1u << 27;
constexpr uint32_t KEY_CPAD_RIGHT = 1u << 28;
constexpr uint32_t KEY_CPAD_LEFT = 1u << 29;
constexpr uint32_t KEY_CPAD_UP = 1u << 30;
constexpr uint32_t KEY_CPAD_DOWN = 1u << 31;

// Called second in every frame: a new reading of the keys and the touch point.
void scan_input();
// Called after scan_input: the touch point of the last scan, (0, 0) while
// the screen is not touched.
void read_touch(uint16_t* px, uint16_t* py);
// Called after read_touch: the keys held at the last scan and not at the
// scan before, a new touch as KEY_TOUCH.
uint32_t keys_down();

}  // namespace platform
