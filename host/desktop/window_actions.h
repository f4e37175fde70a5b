// What the window's own controls do: the actions (pause, help, the
// controls page, layout, scaling, fullscreen, screenshot, frame advance,
// fast-forward and slow motion, the pad pointer), the question before
// quitting, and what they hold the game for and lay over the screens.
// window_input.cpp brings the keys, buttons and clicks here first.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "host/desktop/window_config.h"

namespace host {

void actions_open(const WindowConfig& config);
// Called by the frame loop as it opens, after actions_open: what the
// frames follow, and why, for the help.
void actions_show_pacing(const std::string& reason);
const Bindings& window_bindings();
// A key or pad button pressed: true when the window took it, so that it
// does not reach the game. live: the game reads the player's input (no
// replay feeds it), for START's question.
bool action_key_down(SDL_Keycode code, uint16_t modifiers, bool live);
bool action_button_down(SDL_GameControllerButton button, bool live);
void action_key_up(SDL_Keycode code);
void action_button_up(SDL_GameControllerButton button);
// A mouse click: true when it resumed the game or closed what showed.
bool action_click();
// The focus was lost or the window minimised.
void hold_for_focus();
// Called often: a question whose time is up becomes a plain pause.
void check_timers();

// Whether the question before leaving shows: every key answers it first.
bool leaving_asked();
bool window_quit_asked();
void ask_quit();
// Whether the player asked to watch the best run (WindowConfig::best_run),
// which ends the session; taking it answers once, and the viewer then
// starts unpaused with nothing held.
bool watch_best_asked();
bool take_watch_best();
// Whether the next frame may run: not held by a pause (but for a frame
// step, or fast-forward or slow motion held), the help, the controls page
// or the question.
bool frame_may_run();
enum class Speed { Normal, Fast, Slow };
Speed held_speed();
// Whether the rewind key is held: the frames then run backward.
bool rewind_held();
// The START that answered the question, once, for the next frame.
bool take_quitting_start();
// The clock the question's times are read on: the monotonic clock, or a
// test's, which then drives the time by steps.
void set_actions_clock(int64_t (*now_ns)());

// What lies over the screens: dimmed while the game is held, and the lines
// of what holds it, laid out for the room; none when empty.
bool window_dimmed();
std::vector<std::string> centre_lines(int columns, int rows);
// Whether those lines are a box (the pause notice, the question), which is
// laid where it hides no play, rather than a page (the help, the controls
// page), which has the whole window.
bool centre_is_box();

}  // namespace host
