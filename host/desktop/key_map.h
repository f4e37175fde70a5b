// Which handheld key each keyboard key and gamepad control stands for.
// Tables and bit arithmetic only: SDL's key and button names are used, none
// of its functions.
#pragma once

#include <SDL_gamecontroller.h>
#include <SDL_keycode.h>

#include <cstdint>

#include "host/common/pad_map.h"

namespace host {

// The key bit of a keyboard key, 0 for keys that are no handheld key.
uint32_t key_for_keycode(SDL_Keycode keycode);
// The key bit of a gamepad button, 0 for buttons that are none.
uint32_t key_for_button(SDL_GameControllerButton button);

}  // namespace host
