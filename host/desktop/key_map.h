// What keyboard keys and gamepad buttons do in the window: the default
// bindings, SDL's keys and buttons by name, and the key bits a key or
// button stands for. The defaults, and the actions' names and labels, come
// from the tables of the handheld's keys and of the actions
// (host/common/input/).
#pragma once

#include <SDL_gamecontroller.h>
#include <SDL_keycode.h>

#include <cstdint>
#include <string>

#include "host/common/input/pad_map.h"
#include "host/desktop/window_config.h"

namespace host {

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
// While watching: the viewer's move a key does (by the action table), or
// the viewer's play for a key bound to the pause; false for none.
bool viewer_action_for_keycode(const Bindings& bindings, SDL_Keycode keycode, Action* out);
// The window's action a key does with Alt held (by the action table,
// whatever the bindings); false for none.
bool alt_action_for_keycode(SDL_Keycode keycode, Action* out);
// Whether the key answers START's question by the action table, whatever
// START is bound to (the pad's answer is its START).
bool key_answers_question(SDL_Keycode keycode);
// Whether the key or button is bound to the action.
bool key_does(const Bindings& bindings, SDL_Keycode keycode, Action action);
bool button_does(const Bindings& bindings, SDL_GameControllerButton button, Action action);

}  // namespace host
