// A window destroyed from outside (xdotool windowclose, a window manager
// that crashed) ends the game like closing it. Xlib's own handler would end
// the program at the first error about the gone window, with nothing saved,
// and so would its handler of a display that went away (the X server
// ended).
#pragma once

#include <SDL.h>

namespace host {

// Called before SDL_Init: X errors come here first. SDL lays its own
// handler over this one and, as it closes its X connections, puts this one
// back rather than Xlib's; errors about the gone window still reach SDL's
// second connection then (its wake-up messages to a waiting window).
void take_x11_errors();
// Starts watching the window, when it is an X window; again for the same
// window keeps what was seen of it, for another one starts afresh.
void watch_x11_window(SDL_Window* window);
// Called once the window can be drawn on: from then on a broken connection
// to the X server ends the game through the loop. Before, Xlib exits.
void keep_x11_connection();
// Whether an event tells that the watched window was destroyed.
bool x11_destroyed(const SDL_Event& event);
// Whether the watched window is gone: destroyed, or the X server refuses
// requests about it.
bool x11_window_gone();
// Whether the connection to the X server broke (the server ended): the
// window is gone then too. Stays true after stop_watching_x11, until the
// next window is opened, so the program can say why the game ended.
bool x11_display_lost();
// Called just before the window is destroyed. SDL then waits for the X
// server to say that the window is unmapped, which it never says of a
// window that is gone: that news is handed to it here instead.
void x11_before_destroy();
// Called when the window is destroyed, before SDL_Quit: the X server's
// answers to the last requests on the window's connection come in.
void settle_x11_errors();
// Called after SDL_Quit: Xlib's handler back.
void stop_watching_x11();

}  // namespace host
