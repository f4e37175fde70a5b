// The controls page (F2, or from the help): every action with its keys and
// pad buttons. Up and Down (or the pad's D-pad) choose one; Enter (or the
// pad's south button) waits for the next key or button, which then becomes
// that action's key (or button) and leaves any other action it had, as
// the page says; Delete clears the action's keys and buttons, F5 puts the
// defaults back, Escape (or the pad's east button) leaves. Leaving writes
// what changed into the configuration file, by atomic replace, keeping the
// player's comments and other entries. The game is held while it shows.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "host/desktop/window_config.h"

namespace host {

// Opens the page over the window's bindings, which it changes in place;
// config_file is where they are written (empty: nowhere).
void controls_page_open(Bindings* bindings, const std::string& config_file);
bool controls_page_showing();
// A key or pad button pressed while the page shows. What to say in a
// notice as it closes: where what changed was kept, or why it was not;
// empty for nothing.
std::string controls_page_key(SDL_Keycode code);
std::string controls_page_button(SDL_GameControllerButton button);
// The page laid out for the room, the chosen action always on it.
std::vector<std::string> controls_page_lines(int columns, int rows);

}  // namespace host
