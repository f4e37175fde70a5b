// What the player's keys, mouse, fingers and gamepads give the game: SDL's
// events mapped to the handheld's keys and stylus, read once per frame.
// Which event goes where (the viewer, the window's actions, the game) is
// window_events.h's to say; this only maps.
#pragma once

#include <cstdint>

#include <SDL.h>

#include "host/common/run/backend.h"
#include "host/desktop/window.h"

namespace host {

// Called as the window opens, with its settings.
void input_open(Window& w, const WindowConfig& config);
// Lets go of the pads and shows the cursor again.
void input_close(Window& w);
// A key pressed that the window's actions left to the game, and a key let
// go.
void input_key_down(Window& w, SDL_Keycode code);
void input_key_up(Window& w, SDL_Keycode code);
// The mouse and the first finger: a stylus each on the bottom screen, or
// A while pressed on the top one. The mouse at window coordinates.
enum class PointerStep { Press, Move, Release };
void input_mouse(Window& w, PointerStep step, int wx, int wy);
void input_finger(Window& w, PointerStep step, const SDL_TouchFingerEvent& finger);
// The pointer left the window: off the window is off the bottom screen.
void input_mouse_left(Window& w);
// The mouse moved: the cursor shows; it hides after a while without
// motion.
void input_mouse_moved(Window& w);
void hide_idle_cursor(Window& w);
// The window's focus: the pads count only while it has it.
void input_focus(Window& w, bool focused);
void input_pad_added(Window& w, int device_index);
void input_pad_removed(Window& w, SDL_JoystickID id);
// Everything held is let go: pausing, resuming and the focus lost.
void release_live_input(Window& w);
// The stylus is lifted: the screens moved under the pointer.
void lift_styluses(Window& w);
// The pad pointer on or off.
void toggle_pad_pointer(Window& w);
// The START that answered the question reaches the game with the next
// frame.
void start_next_frame(Window& w);
// The held keys and stylus for this frame, once the game reads them
// (Live::read).
void read_live_input(Window& w, HeldInput* out);
// The live clock, milliseconds of the wall clock, read with the input.
uint64_t live_clock_ms(Window& w);
// The next frame reads these instead (a rewind shows a frame again with
// the input and the clock it had then).
void force_next_input(Window& w, const HeldInput& held, uint64_t clock_ms);

}  // namespace host
