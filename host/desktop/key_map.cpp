/*
 * Turns the tables of handheld keys and window actions into default bindings, and works out what a
 * pressed key or button means. Handheld keys and actions share the arrays in Bindings: a handheld
 * key sits at its table index, an action at its enum value. Lookups by binding search those arrays
 * through bound(), while the lookups that ignore the bindings compare with the action table
 * through among(). Key names are translated between SDL's spelling and the word spelling through
 * key_words, in both directions.
 */
#include "host/desktop/key_map.h"

#include <SDL_keyboard.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "host/common/input/handheld_keys.h"

namespace host {

namespace {

int index_of(Action action) { return static_cast<int>(action); }

// The window binds the handheld's keys and the actions the configuration
// file names.
bool window_binds(const ActionRow& row) {
    // The action's value becomes an index into the bindings, so a row at or beyond action_count
    // gets no slot there, even when the window is among its hosts.
    return static_cast<int>(row.action) < action_count && (row.hosts & in_window) != 0;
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

// The punctuation keys by a word, at the end of SDL's name.
struct KeyWord {
    char key;
    const char* word;
};
// Read both ways, by character in key_name and by word in key_from_name, so neither column may
// hold a duplicate.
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

// Appends in table order and stops at the first null, so a row may name fewer than count keys. The
// names go straight to SDL and not through key_from_name: a table must say "," and not "Comma".
void add_keys(std::vector<int32_t>* keys, const char* const* names, int count) {
    for (int i = 0; i < count && names[i] != nullptr; i++) {
        keys->push_back(SDL_GetKeyFromName(names[i]));
    }
}

// Whether the key is one of a row's three, by SDL's names.
bool among(const char* const* names, SDL_Keycode keycode) {
    for (int i = 0; i < 3 && names[i] != nullptr; i++) {
        if (SDL_GetKeyFromName(names[i]) == keycode) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string key_name(SDL_Keycode keycode) {
    std::string name = SDL_GetKeyName(keycode);
    // SDL gives an empty name for a key it has no name for, and back() needs at least one
    // character.
    if (!name.empty()) {
        for (const KeyWord& entry : key_words) {
            // The mark must be the whole name or follow a blank: "Keypad ," has a blank at index 6
            // and becomes "Keypad Comma", while "Keypad &&" has another & there and stays as it
            // is.
            if (name.back() == entry.key && (name.size() == 1 || name[name.size() - 2] == ' ')) {
                name.replace(name.size() - 1, 1, entry.word);
                break;
            }
        }
    }
    return name;
}

// Looks for a word at the end of the name, puts its character in place and lets SDL read the
// result: "keypad comma" keeps its first 7 characters and becomes "keypad ,". Names without such a
// word go to SDL unchanged.
SDL_Keycode key_from_name(const std::string& name) {
    for (const KeyWord& entry : key_words) {
        const size_t length = std::strlen(entry.word);
        // The word must be the whole name or follow a blank. Without that test "Backslash" would
        // match "Slash", which comes earlier in the table, and be read as "Back/".
        if (name.size() >= length && strcasecmp(name.c_str() + name.size() - length, entry.word) == 0 &&
            (name.size() == length || name[name.size() - length - 1] == ' ')) {
            return SDL_GetKeyFromName((name.substr(0, name.size() - length) + entry.key).c_str());
        }
    }
    return SDL_GetKeyFromName(name.c_str());
}

std::string button_name(SDL_GameControllerButton button) {
    const char* name = SDL_GameControllerGetStringForButton(button);
    // SDL returns null for a value that is no button, and a std::string cannot be built from null.
    return name != nullptr ? name : "?";
}

SDL_GameControllerButton button_from_name(const std::string& name) {
    return SDL_GameControllerGetButtonFromString(name.c_str());
}

// Fills the keys from both tables first, then the buttons. Everything is appended, so two rows for
// one action would add up their keys, and one key or button may serve several slots.
Bindings default_bindings() {
    Bindings bindings;
    for (int i = 0; i < bindable_key_count; i++) {
        add_keys(&bindings.keys[i], handheld_keys[i].desktop_keys, 3);
    }
    for (const ActionRow& row : action_rows) {
        if (window_binds(row)) {
            add_keys(&bindings.keys[index_of(row.action)], row.desktop_keys, 3);
        }
    }
    // The pad's buttons where the tables have them.
    for (const ButtonEntry& entry : button_table) {
        const auto bind_pad = [&entry, &bindings](int action, const PadControl& pad) {
            // The kind is tested first, as a row's pad control need not be a button; such a row
            // gets no entry here.
            if (pad.kind == PadControl::Kind::Button && pad.button == entry.position) {
                bindings.buttons[action].push_back(entry.button);
            }
        };
        for (int i = 0; i < bindable_key_count; i++) {
            bind_pad(i, handheld_keys[i].pad);
        }
        for (const ActionRow& row : action_rows) {
            if (window_binds(row)) {
                bind_pad(index_of(row.action), row.pad);
            }
        }
    }
    return bindings;
}

// Collects the bits of all handheld keys bound to the keycode, so a key bound at indexes 0 and 3
// gives both bits at once. Bound to none of them, it gives 0, even if a window action uses it.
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

// The first matching row wins, and *out is written only when the result is true. Rows beyond
// action_count count here too, since no slot in the bindings is needed.
bool alt_action_for_keycode(SDL_Keycode keycode, Action* out) {
    for (const ActionRow& row : action_rows) {
        if ((row.hosts & in_window) != 0 && among(row.desktop_alt_keys, keycode)) {
            *out = row.action;
            return true;
        }
    }
    return false;
}

bool key_answers_question(SDL_Keycode keycode) {
    const ActionRow& row = action_row(Action::Quit);
    return (row.hosts & in_window) != 0 && (row.modes & while_asking) != 0 && among(row.desktop_keys, keycode);
}

bool viewer_action_for_keycode(const Bindings& bindings, SDL_Keycode keycode, Action* out) {
    for (const ActionRow& row : action_rows) {
        // Modes are compared as a whole, not by bit: a row that also holds in another mode is
        // passed over.
        if ((row.hosts & in_window) == 0 || row.modes != while_watching) {
            continue;
        }
        if (among(row.desktop_keys, keycode)) {
            *out = row.action;
            return true;
        }
    }
    // Comes after the table, so a key that is both a viewer's key and bound to the pause does the
    // viewer's move.
    if (key_does(bindings, keycode, Action::Pause)) {
        *out = as_watched(Action::Pause, while_watching);
        return true;
    }
    return false;
}

bool key_does(const Bindings& bindings, SDL_Keycode keycode, Action action) {
    return bound(bindings.keys[index_of(action)], static_cast<int32_t>(keycode));
}

bool button_does(const Bindings& bindings, SDL_GameControllerButton button, Action action) {
    return bound(bindings.buttons[index_of(action)], static_cast<int>(button));
}

}  // namespace host
