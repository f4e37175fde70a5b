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
    PadButton position;
};

// SDL names the buttons by their place on an Xbox pad: A south, B east, X
// west, Y north.
constexpr ButtonEntry button_table[] = {
    {SDL_CONTROLLER_BUTTON_A, PadButton::South},
    {SDL_CONTROLLER_BUTTON_B, PadButton::East},
    {SDL_CONTROLLER_BUTTON_X, PadButton::West},
    {SDL_CONTROLLER_BUTTON_Y, PadButton::North},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_GUIDE, PadButton::Guide},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButton::LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadButton::RightStick},
};

}  // namespace

uint32_t key_for_keycode(SDL_Keycode keycode) {
    const int entry = keyboard_entry(keycode);
    return entry < 0 ? 0 : keyboard_table[entry].key;
}

uint32_t key_for_button(SDL_GameControllerButton button) {
    for (const ButtonEntry& entry : button_table) {
        if (entry.button == button) {
            return key_for_pad_button(entry.position);
        }
    }
    return 0;
}

}  // namespace host
