#include "host/desktop/window_sizing.h"

#include <SDL.h>

#include <algorithm>

#include "host/common/report.h"
#include "host/desktop/window_settings.h"
#include "host/desktop/window_state.h"
#include "host/desktop/window_view.h"

namespace host {

namespace {

struct Sizing {
    Layout layout = Layout::Stacked;
    Scaling scaling = Scaling::Whole;
    int scale = 2;     // the player's scale, from the options or a resize by hand
    Size asked{0, 0};  // the size the program last gave the window
};

Sizing sizing;

// The window at the layout's size times the player's scale, made smaller,
// with a word, when the desktop has no room for it.
void size_window() {
    SDL_Window* window = sdl_window();
    SDL_Rect usable;
    const int display = window == nullptr ? 0 : SDL_GetWindowDisplayIndex(window);
    int scale = sizing.scale;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) == 0) {
        scale = fitting_scale(sizing.layout, sizing.scale, usable.w, usable.h);
        if (scale < sizing.scale) {
            report("scale " + std::to_string(sizing.scale) + " does not fit the desktop (" + std::to_string(usable.w) +
                   "x" + std::to_string(usable.h) + ") in the " + layout_name(sizing.layout) + " layout; using " +
                   std::to_string(scale));
        }
    }
    const Size unit = layout_size(sizing.layout);
    sizing.asked = {unit.w * scale, unit.h * scale};
    if (window != nullptr) {
        SDL_SetWindowSize(window, sizing.asked.w, sizing.asked.h);
    }
}

// The size the window was left at, no bigger than the desktop.
void restore_size(const WindowSize& size) {
    SDL_Rect usable;
    sizing.asked = {size.w, size.h};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        sizing.asked = {std::min(size.w, usable.w), std::min(size.h, usable.h)};
    }
}

bool sized_by_program() { return fullscreen() || (SDL_GetWindowFlags(sdl_window()) & SDL_WINDOW_MAXIMIZED) != 0; }

}  // namespace

Size sizing_open(const WindowConfig& config) {
    sizing = Sizing{config.layout, config.scaling, config.scale, {0, 0}};
    if (config.window_size.w > 0 && config.window_size.h > 0) {
        restore_size(config.window_size);
    } else {
        size_window();  // before there is a window: the size it opens at
    }
    return sizing.asked;
}

Layout current_layout() { return sizing.layout; }

Placement current_placement(const Size& out) { return place_screens(sizing.layout, out.w, out.h, sizing.scaling); }

void change_layout() {
    sizing.layout = next_layout(sizing.layout);
    if (!sized_by_program()) {
        size_window();
    }
}

bool fullscreen() { return (SDL_GetWindowFlags(sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void toggle_fullscreen() { SDL_SetWindowFullscreen(sdl_window(), fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP); }

// A size the player gave the window by hand sets the scale that the next
// layout keeps; the program's own sizes (lowered to fit) do not.
void on_resized(int w, int h) {
    if (sized_by_program() || (w == sizing.asked.w && h == sizing.asked.h)) {
        return;
    }
    const Placement at = current_placement(view_output_size());
    sizing.scale = at.scale >= 1 ? static_cast<int>(at.scale) : 1;
    sizing.asked = {w, h};
}

std::string sizing_state_text() {
    // The size out of fullscreen, which is what the next run opens at.
    return window_state_text(sizing.layout, sizing.scale, sizing.asked.w, sizing.asked.h, fullscreen());
}

}  // namespace host
