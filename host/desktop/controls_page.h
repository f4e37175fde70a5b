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

// The page's state, a part of the open window (window.h).
struct ControlsPage {
    bool showing = false;
    Bindings* bindings = nullptr;
    Bindings before;  // as they were when the page opened
    std::string config_file;
    int chosen = 0;
    bool waiting = false;
    std::string said;  // what the last step did
};

// Opens the page over the window's bindings, which it changes in place;
// config_file is where they are written (empty: nowhere).
void controls_page_open(ControlsPage& page, Bindings* bindings, const std::string& config_file);
// A key or pad button pressed while the page shows. What to say in a
// notice as it closes: where what changed was kept, or why it was not;
// empty for nothing.
std::string controls_page_key(ControlsPage& page, SDL_Keycode code);
std::string controls_page_button(ControlsPage& page, SDL_GameControllerButton button);
// The page laid out for the room, the chosen action always on it.
std::vector<std::string> controls_page_lines(const ControlsPage& page, int columns, int rows);

}  // namespace host
