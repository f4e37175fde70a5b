#include "host/desktop/key_map.h"

#include <strings.h>

#include <algorithm>

#include "platform/input.h"

using namespace platform;

namespace host {

namespace {

struct ActionEntry {
    Action action;
    const char* name;
    uint32_t key;
};

constexpr ActionEntry action_table[action_count] = {
    {Action::A, "A", KEY_A},
    {Action::B, "B", KEY_B},
    {Action::X, "X", KEY_X},
    {Action::Y, "Y", KEY_Y},
    {Action::L, "L", KEY_L},
    {Action::R, "R", KEY_R},
    {Action::ZL, "ZL", KEY_ZL},
    {Action::ZR, "ZR", KEY_ZR},
    {Action::Start, "START", KEY_START},
    {Action::Select, "SELECT", KEY_SELECT},
    {Action::DUp, "DUP", KEY_DUP},
    {Action::DDown, "DDOWN", KEY_DDOWN},
    {Action::DLeft, "DLEFT", KEY_DLEFT},
    {Action::DRight, "DRIGHT", KEY_DRIGHT},
    {Action::Pause, "pause", 0},
    {Action::Help, "help", 0},
    {Action::Layout, "layout", 0},
    {Action::Fullscreen, "fullscreen", 0},
    {Action::Screenshot, "screenshot", 0},
    {Action::FrameAdvance, "frame_advance", 0},
    {Action::FastForward, "fast_forward", 0},
    {Action::WatchBest, "watch_best", 0},
};

int index_of(Action action) { return static_cast<int>(action); }

struct DefaultKey {
    Action action;
    SDL_Keycode keycode;
};

// Letters by the key's label (keycodes), so a key keeps its name on any
// keyboard layout.
constexpr DefaultKey default_keys[] = {
    {Action::A, SDLK_a},
    {Action::A, SDLK_SPACE},
    {Action::B, SDLK_b},
    {Action::X, SDLK_x},
    {Action::Y, SDLK_y},
    {Action::L, SDLK_l},
    {Action::R, SDLK_r},
    {Action::ZL, SDLK_q},
    {Action::ZR, SDLK_e},
    {Action::DUp, SDLK_UP},
    {Action::DDown, SDLK_DOWN},
    {Action::DLeft, SDLK_LEFT},
    {Action::DRight, SDLK_RIGHT},
    {Action::Start, SDLK_RETURN},
    {Action::Start, SDLK_KP_ENTER},
    {Action::Select, SDLK_BACKSPACE},
    {Action::Pause, SDLK_ESCAPE},
    {Action::Pause, SDLK_p},
    {Action::Help, SDLK_F1},
    {Action::Layout, SDLK_F10},
    {Action::Fullscreen, SDLK_F11},
    {Action::Screenshot, SDLK_F12},
    {Action::FrameAdvance, SDLK_PERIOD},
    {Action::FastForward, SDLK_TAB},
    {Action::WatchBest, SDLK_w},
};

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

template <typename Code>
bool bound(const std::vector<Code>& codes, Code code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

Bindings default_bindings() {
    Bindings bindings;
    for (const DefaultKey& entry : default_keys) {
        bindings.keys[index_of(entry.action)].push_back(entry.keycode);
    }
    // The pad's buttons as the shared position map has them.
    for (const ButtonEntry& entry : button_table) {
        const uint32_t key = key_for_pad_button(entry.position);
        for (const ActionEntry& action : action_table) {
            if (key != 0 && action.key == key) {
                bindings.buttons[index_of(action.action)].push_back(entry.button);
            }
        }
    }
    bindings.buttons[index_of(Action::Pause)].push_back(SDL_CONTROLLER_BUTTON_GUIDE);
    return bindings;
}

const char* action_name(Action action) { return action_table[index_of(action)].name; }

bool action_for_name(const char* name, Action* out) {
    for (const ActionEntry& entry : action_table) {
        if (strcasecmp(entry.name, name) == 0) {
            *out = entry.action;
            return true;
        }
    }
    return false;
}

uint32_t keys_for_keycode(const Bindings& bindings, SDL_Keycode keycode) {
    uint32_t keys = 0;
    for (const ActionEntry& entry : action_table) {
        if (bound(bindings.keys[index_of(entry.action)], static_cast<int32_t>(keycode))) {
            keys |= entry.key;
        }
    }
    return keys;
}

uint32_t keys_for_button(const Bindings& bindings, SDL_GameControllerButton button) {
    uint32_t keys = 0;
    for (const ActionEntry& entry : action_table) {
        if (bound(bindings.buttons[index_of(entry.action)], static_cast<int>(button))) {
            keys |= entry.key;
        }
    }
    return keys;
}

bool key_does(const Bindings& bindings, SDL_Keycode keycode, Action action) {
    return bound(bindings.keys[index_of(action)], static_cast<int32_t>(keycode));
}

bool button_does(const Bindings& bindings, SDL_GameControllerButton button, Action action) {
    return bound(bindings.buttons[index_of(action)], static_cast<int>(button));
}

}  // namespace host
