// The window and what it shows, whichever way it is drawn: the screens as
// the last frame left them, placed for the window's size, and over them
// what the host has to say (the pause notice, the help, short notices). The
// game's frames are never changed by it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "host/common/files/report.h"
#include "host/desktop/video_driver.h"
#include "host/desktop/window.h"
#include "host/desktop/window_layout.h"

namespace host {

// Takes the made window and chooses how to draw in it; false with a
// message when it cannot be drawn in at all.
bool view_open(Window& w, SDL_Window* window, RendererChoice choice, Error* error);
// Drops the drawing; the window itself is the opener's to destroy.
void view_close(Window& w);
// The size of the drawing in pixels, which differs from the window's size
// on high-density screens.
Size view_output_size(const Window& w);
// Window coordinates to output pixels.
void to_output(const Window& w, double wx, double wy, double* ox, double* oy);
// A new frame: the top buffer in its column-major layout and the bottom
// image, drawn at once.
void view_show(Window& w, const uint8_t* top, const uint8_t* bottom_rgb);
// The frame last shown; false before the first.
bool view_frame(const Window& w, const uint8_t** top, const uint8_t** bottom_rgb);
// Draws it all again: the size, the placement or the overlay changed.
void redraw_window(Window& w);
// The window's size or contents changed under the drawing: the next
// drawing sends everything.
void view_resized(Window& w);
// Whether the drawing can wait for the display's refresh (SDL's renderer
// can, the processor's surface cannot), and turning that on and off; false
// when it cannot be had.
bool view_can_wait_for_display(const Window& w);
bool view_set_vsync(Window& w, bool on);
// Whether a notice was drawn whose time is up, so the window wants drawing.
bool notice_expired(const Window& w);
// The text column (from 0, with its fraction) of the viewer's lines as last
// drawn under the output point, and whether the point is on the given row
// of them; false when it is not, or none are drawn.
bool watcher_column_at(const Window& w, double ox, double oy, int row, double* column);
// The screens in a drawing of this size, as the layout and scaling place
// them.
Placement current_placement(const Window& w, const Size& out);
// A short line over the screens for some seconds (where a screenshot went,
// a file that could not be written); nothing when the window cannot be
// drawn in.
void show_notice(Window& w, const std::string& text, double seconds);

}  // namespace host
