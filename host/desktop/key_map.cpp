#include "host/desktop/key_map.h"

#include <SDL_keyboard.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "host/common/input/handheld_keys.h"

namespace host {

namespace {

// The window's own actions, after the handheld's keys in Action's order:
// their names in the configuration file, their labels in the help and their
// default keys (SDL's names; null after the last).
struct WindowAction {
    Action action;
    const char* name;
    const char* label;
    const char* keys[3];
};

constexpr WindowAction window_actions[] = {
    {Action::Pause, "pause", "Pause / resume", {"Escape", "P"}},
    {Action::Help, "help", "This help", {"F1"}},
    {Action::Controls, "controls", "Change the controls", {"F2"}},
    {Action::Layout, "layout", "Layout", {"F10"}},
    {Action::Scaling, "scaling", "Scaling", {"F9"}},
    {Action::Fullscreen, "fullscreen", "Fullscreen", {"F11"}},
    {Action::Screenshot, "screenshot", "Screenshot", {"F12"}},
    {Action::FrameAdvance, "frame_advance", "One frame (paused)", {"."}},
    {Action::FastForward, "fast_forward", "Fast (held)", {"Tab"}},
    {Action::SlowMotion, "slow_motion", "Slow (held)", {"Left Shift"}},
    {Action::Pointer, "pointer", "Pad pointer on/off", {}},
    {Action::WatchBest, "watch_best", "Watch the best run", {"W"}},
    {Action::CopyLink, "copy_link", "Copy the best run's link", {"C"}},
    {Action::SaveState, "save_state", "Save state (practice)", {"F5"}},
    {Action::LoadState, "load_state", "Load state (practice)", {"F7"}},
    {Action::Rewind, "rewind", "Rewind (held; practice)", {"F6"}},
    {Action::LeavePractice, "leave_practice", "Leave practice", {"F8"}},
};
static_assert(bindable_key_count + sizeof window_actions / sizeof window_actions[0] == action_count,
              "every action is a handheld key or a window action");

int index_of(Action action) { return static_cast<int>(action); }

const WindowAction& window_action(Action action) { return window_actions[index_of(action) - bindable_key_count]; }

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

// The punctuation keys by a word, at the end of SDL's name.
struct KeyWord {
    char key;
    const char* word;
};
constexpr KeyWord key_words[] = {
    {',', "Comma"},
    {'.', "Period"},
    {';', "Semicolon"},
    {'\'', "Apostrophe"},
    {'/', "Slash"},
    {'\\', "Backslash"},
    {'-', "Minus"},
    {'=', "Equals"},
    {'[', "Left Bracket"},
    {']', "Right Bracket"},
    {'`', "Backquote"},
    {'#', "Hash"},
    {'+', "Plus"},
    {'*', "Asterisk"},
    {'!', "Exclamation"},
    {'&', "Ampersand"},
    {'(', "Left Parenthesis"},
    {')', "Right Parenthesis"},
    {':', "Colon"},
    {'<', "Less"},
    {'>', "Greater"},
    {'?', "Question"},
    {'@', "At"},
    {'^', "Caret"},
    {'_', "Underscore"},
    {'$', "Dollar"},
    {'%', "Percent"},
    {'"', "Quote"},
};

template <typename Code>
bool bound(const std::vector<Code>& codes, Code code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

void add_keys(std::vector<int32_t>* keys, const char* const* names, int count) {
    for (int i = 0; i < count && names[i] != nullptr; i++) {
        keys->push_back(SDL_GetKeyFromName(names[i]));
    }
}

// Where a gamepad control with no handheld key sits by default.
struct DefaultButton {
    Action action;
    SDL_GameControllerButton button;
};
constexpr DefaultButton window_buttons[] = {
    {Action::Pause, SDL_CONTROLLER_BUTTON_GUIDE},
    {Action::Pointer, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
};

}  // namespace

std::string key_name(SDL_Keycode keycode) {
    std::string name = SDL_GetKeyName(keycode);
    if (!name.empty()) {
        for (const KeyWord& entry : key_words) {
            if (name.back() == entry.key && (name.size() == 1 || name[name.size() - 2] == ' ')) {
                name.replace(name.size() - 1, 1, entry.word);
                break;
            }
        }
    }
    return name;
}

SDL_Keycode key_from_name(const std::string& name) {
    for (const KeyWord& entry : key_words) {
        const size_t length = std::strlen(entry.word);
        if (name.size() >= length && strcasecmp(name.c_str() + name.size() - length, entry.word) == 0 &&
            (name.size() == length || name[name.size() - length - 1] == ' ')) {
            return SDL_GetKeyFromName((name.substr(0, name.size() - length) + entry.key).c_str());
        }
    }
    return SDL_GetKeyFromName(name.c_str());
}

std::string button_name(SDL_GameControllerButton button) {
    const char* name = SDL_GameControllerGetStringForButton(button);
    return name != nullptr ? name : "?";
}

SDL_GameControllerButton button_from_name(const std::string& name) {
    return SDL_GameControllerGetButtonFromString(name.c_str());
}

Bindings default_bindings() {
    Bindings bindings;
    for (int i = 0; i < bindable_key_count; i++) {
        add_keys(&bindings.keys[i], handheld_keys[i].desktop_keys, 3);
    }
    for (const WindowAction& entry : window_actions) {
        add_keys(&bindings.keys[index_of(entry.action)], entry.keys, 3);
    }
    // The pad's buttons where the key table has them.
    for (const ButtonEntry& entry : button_table) {
        for (int i = 0; i < bindable_key_count; i++) {
            const PadControl& pad = handheld_keys[i].pad;
            if (pad.kind == PadControl::Kind::Button && pad.button == entry.position) {
                bindings.buttons[i].push_back(entry.button);
            }
        }
    }
    for (const DefaultButton& entry : window_buttons) {
        bindings.buttons[index_of(entry.action)].push_back(entry.button);
    }
    return bindings;
}

const char* action_name(Action action) {
    return index_of(action) < bindable_key_count ? handheld_keys[index_of(action)].config_name
                                                 : window_action(action).name;
}

const char* action_label(Action action) {
    return index_of(action) < bindable_key_count ? handheld_keys[index_of(action)].help_label
                                                 : window_action(action).label;
}

bool action_for_name(const char* name, Action* out) {
    for (int i = 0; i < action_count; i++) {
        if (strcasecmp(action_name(static_cast<Action>(i)), name) == 0) {
            *out = static_cast<Action>(i);
            return true;
        }
    }
    return false;
}

uint32_t keys_for_keycode(const Bindings& bindings, SDL_Keycode keycode) {
    uint32_t keys = 0;
    for (int i = 0; i < bindable_key_count; i++) {
        if (bound(bindings.keys[i], static_cast<int32_t>(keycode))) {
            keys |= handheld_keys[i].bit;
        }
    }
    return keys;
}

uint32_t keys_for_button(const Bindings& bindings, SDL_GameControllerButton button) {
    uint32_t keys = 0;
    for (int i = 0; i < bindable_key_count; i++) {
        if (bound(bindings.buttons[i], static_cast<int>(button))) {
            keys |= handheld_keys[i].bit;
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
