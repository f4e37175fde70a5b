// What the window's own controls do: the actions (pause, help, the
// controls page, layout, scaling, fullscreen, screenshot, frame advance,
// fast-forward and slow motion, the pad pointer), the question before
// quitting, and what they hold the game for. window_events.cpp brings the
// keys, buttons and clicks here first; window_cover.h says what they lay
// over the screens.
#pragma once

#include <SDL.h>

#include "host/desktop/window.h"

namespace host {

void actions_open(Window& w, const WindowConfig& config);
// A key or pad button pressed: true when the window took it, so that it
// does not reach the game. live: the game reads the player's input (no
// replay feeds it), for START's question.
bool action_key_down(Window& w, SDL_Keycode code, uint16_t modifiers, bool live);
bool action_button_down(Window& w, SDL_GameControllerButton button, bool live);
void action_key_up(Window& w, SDL_Keycode code);
void action_button_up(Window& w, SDL_GameControllerButton button);
// A mouse click: true when it resumed the game or closed what showed.
bool action_click(Window& w);
// The focus was lost or the window minimised.
void hold_for_focus(Window& w);
// Called often: a question whose time is up becomes a plain pause.
void check_timers(Window& w);

// Whether the question before leaving shows: every key answers it first.
bool leaving_asked(const Window& w);
bool window_quit_asked(const Window& w);
void ask_quit(Window& w);
// Whether the player asked to watch the best run (WindowConfig::best_run),
// which ends the session; taking it answers once, and the viewer then
// starts unpaused with nothing held.
bool watch_best_asked(const Window& w);
bool take_watch_best(Window& w);
// Whether the next frame may run: not held by a pause (but for a frame
// step, or fast-forward or slow motion held), the help, the controls page
// or the question.
bool frame_may_run(Window& w);
enum class Speed { Normal, Fast, Slow };
Speed held_speed(const Window& w);
// Whether the rewind key is held: the frames then run backward.
bool rewind_held(const Window& w);

}  // namespace host
