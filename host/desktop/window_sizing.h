// The window's size and place: at first the largest that fits the desktop
// (or the layout at the scale asked for, made smaller where the desktop has
// no room for it, or as the last run left it), never smaller than the
// screens pixel for pixel; the size the player gives it by hand;
// fullscreen; the scaling; and where the screens go in it.
#pragma once

#include <string>

#include "host/desktop/window.h"
#include "host/desktop/window_config.h"
#include "host/desktop/window_layout.h"
#include "host/desktop/window_state.h"

namespace host {

// Where and how big to make the window.
struct WindowPlace {
    Size size;
    bool has_position;  // false: where the desktop puts it
    int x, y;
};

// Before the window is made: the layout, scale and scaling it opens with,
// and where and how big to make it.
WindowPlace sizing_open(Window& w, const WindowConfig& config);
// Once the window is made and shown: its smallest size, and its size and
// place once the desktop's frame around it is known.
void sizing_attach(Window& w);
// F10: the next layout, at the player's scale unless the window is
// fullscreen or maximised.
void change_layout(Window& w);
// The scaling hotkey: the next scaling, said in a notice.
void change_scaling(Window& w);
bool fullscreen(const Window& w);
void toggle_fullscreen(Window& w);
// The window was resized or moved, by the player or by the program.
void on_resized(Window& w, int width, int height);
void on_moved(Window& w, int x, int y);
// How the window is left, for the next run.
WindowState sizing_state(Window& w);

}  // namespace host
