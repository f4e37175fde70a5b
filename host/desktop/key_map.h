// What keyboard keys and gamepad buttons do: the default bindings, the
// names of the actions, and the key bits a key or button stands for. The
// handheld's keys come from their one table (host/common/input/handheld_keys.h).
#pragma once

#include <SDL_gamecontroller.h>
#include <SDL_keycode.h>

#include <cstdint>
#include <string>

#include "host/common/input/pad_map.h"
#include "host/desktop/window_config.h"

namespace host {

// The action's name in the configuration file: the handheld's buttons as
// replays name them (A, START, DUP...), the window's actions in lower case
// (pause, help, layout, fullscreen, screenshot, frame_advance,
// fast_forward, watch_best, copy_link, save_state, load_state,
// rewind, leave_practice).
const char* action_name(Action action);
// The action of a name, in any case; false for none.
bool action_for_name(const char* name, Action* out);
// What the help calls the action ("D-pad up", "Pause / resume").
const char* action_label(Action action);

// A key as the configuration file and the help name it: SDL's name, but
// for the punctuation keys, which go by a word ("Comma", "Period",
// "Keypad Comma"): a comma would end the name in a list, and # and ; start
// comments.
std::string key_name(SDL_Keycode keycode);
// The key of such a name or of SDL's own, in any case; SDLK_UNKNOWN for
// none.
SDL_Keycode key_from_name(const std::string& name);
// A gamepad button by SDL's name ("a", "leftshoulder"), and back;
// SDL_CONTROLLER_BUTTON_INVALID for none.
std::string button_name(SDL_GameControllerButton button);
SDL_GameControllerButton button_from_name(const std::string& name);

// The key bits a keyboard key or gamepad button stands for under the
// bindings.
uint32_t keys_for_keycode(const Bindings& bindings, SDL_Keycode keycode);
uint32_t keys_for_button(const Bindings& bindings, SDL_GameControllerButton button);
// Whether the key or button is bound to the action.
bool key_does(const Bindings& bindings, SDL_Keycode keycode, Action action);
bool button_does(const Bindings& bindings, SDL_GameControllerButton button, Action action);

}  // namespace host
