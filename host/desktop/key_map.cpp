#include "host/desktop/key_map.h"

#include "platform/input.h"

using namespace platform;

namespace host {

namespace {

struct KeyboardEntry {
    SDL_Keycode keycode;
    uint32_t key;
};

// Letters by the key's label (keycodes), so a key keeps its name on any
// keyboard layout.
constexpr KeyboardEntry keyboard_table[] = {
    {SDLK_a, KEY_A},         {SDLK_SPACE, KEY_A},       {SDLK_b, KEY_B},
    {SDLK_x, KEY_X},         {SDLK_y, KEY_Y},           {SDLK_l, KEY_L},
    {SDLK_r, KEY_R},         {SDLK_q, KEY_ZL},          {SDLK_e, KEY_ZR},
    {SDLK_UP, KEY_DUP},      {SDLK_DOWN, KEY_DDOWN},    {SDLK_LEFT, KEY_DLEFT},
    {SDLK_RIGHT, KEY_DRIGHT}, {SDLK_ESCAPE, KEY_START}, {SDLK_BACKSPACE, KEY_SELECT},
};

int keyboard_entry(SDL_Keycode keycode) {
    for (int i = 0; i < static_cast<int>(sizeof keyboard_table / sizeof keyboard_table[0]); i++) {
        if (keyboard_table[i].keycode == keycode) {
            return i;
        }
    }
    return -1;
}

struct ButtonEntry {
    SDL_GameControllerButton button;
    uint32_t key;
};

// SDL names the face buttons by position on an Xbox pad (A south, B east,
// X west, Y north); the handheld has A east, B south, X north, Y west.
constexpr ButtonEntry button_table[] = {
    {SDL_CONTROLLER_BUTTON_B, KEY_A},
    {SDL_CONTROLLER_BUTTON_A, KEY_B},
    {SDL_CONTROLLER_BUTTON_Y, KEY_X},
    {SDL_CONTROLLER_BUTTON_X, KEY_Y},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KEY_L},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KEY_R},
    {SDL_CONTROLLER_BUTTON_START, KEY_START},
    {SDL_CONTROLLER_BUTTON_BACK, KEY_SELECT},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, KEY_DUP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KEY_DDOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, KEY_DLEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, KEY_DRIGHT},
};

uint32_t stick_keys(int x, int y, uint32_t right, uint32_t left, uint32_t up, uint32_t down) {
    uint32_t keys = 0;
    if (x > axis_threshold) keys |= right;
    if (x < -axis_threshold) keys |= left;
    if (y < -axis_threshold) keys |= up;
    if (y > axis_threshold) keys |= down;
    return keys;
}

}  // namespace

uint32_t key_for_keycode(SDL_Keycode keycode) {
    const int entry = keyboard_entry(keycode);
    return entry < 0 ? 0 : keyboard_table[entry].key;
}

uint32_t key_for_button(SDL_GameControllerButton button) {
    for (const ButtonEntry& entry : button_table) {
        if (entry.button == button) {
            return entry.key;
        }
    }
    return 0;
}

uint32_t keys_for_axes(const PadAxes& axes) {
    uint32_t keys = stick_keys(axes.left_x, axes.left_y, KEY_CPAD_RIGHT, KEY_CPAD_LEFT, KEY_CPAD_UP, KEY_CPAD_DOWN) |
                    stick_keys(axes.right_x, axes.right_y, KEY_CSTICK_RIGHT, KEY_CSTICK_LEFT, KEY_CSTICK_UP,
                               KEY_CSTICK_DOWN);
    if (axes.trigger_left > axis_threshold) keys |= KEY_ZL;
    if (axes.trigger_right > axis_threshold) keys |= KEY_ZR;
    return keys;
}

}  // namespace host
