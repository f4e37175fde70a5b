// What the X11 desktop offers the window. Fullscreen is the window
// manager's to grant (SDL asks it through _NET_WM_STATE); with no window
// manager at all, SDL would take the window for fullscreen while the X
// server leaves it as it was.
#pragma once

#include <SDL.h>

namespace host {

enum class WindowManager {
    Fullscreen,    // one that offers fullscreen, or a desktop other than X11
    NoFullscreen,  // one that does not
    Absent,        // none: the window places and sizes itself
};

WindowManager window_manager(SDL_Window* window);

}  // namespace host
