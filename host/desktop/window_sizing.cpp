#include "host/desktop/window_sizing.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "host/common/files/report.h"
#include "host/desktop/backend_sdl.h"
#include "host/desktop/window_settings.h"
#include "host/desktop/window_view.h"
#include "host/desktop/x11_desktop.h"

namespace host {

namespace {

constexpr double notice_seconds = 3;

struct Sizing {
    Layout layout = Layout::Stacked;
    Scaling scaling = Scaling::Auto;
    // The player's scale, from the options or a resize by hand; 0 for the
    // largest size that fits.
    int scale = 0;
    Size asked{0, 0};  // the size the program last gave the window
    // Where the window was last seen out of fullscreen.
    bool has_position = false;
    int x = 0, y = 0;
    // Fullscreen made by the window itself, where no window manager does
    // it, and the window's place before.
    bool covering = false;
    SDL_Rect before_cover{0, 0, 0, 0};
    KeptSettings configured;
};

Sizing sizing;

int display_of_window() {
    SDL_Window* window = sdl_window();
    const int display = window == nullptr ? 0 : SDL_GetWindowDisplayIndex(window);
    return display < 0 ? 0 : display;
}

// The desktop's room for the window: its display's usable area, and inside
// it the room for the window itself, less the frame the desktop puts around
// it where that is known yet.
struct Room {
    SDL_Rect usable{0, 0, 0, 0};
    SDL_Rect inside{0, 0, 0, 0};
};

bool room(Room* r) {
    if (SDL_GetDisplayUsableBounds(display_of_window(), &r->usable) != 0) {
        return false;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (sdl_window() == nullptr || SDL_GetWindowBordersSize(sdl_window(), &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
    r->inside = {r->usable.x + left, r->usable.y + top, std::max(r->usable.w - left - right, 1),
                 std::max(r->usable.h - top - bottom, 1)};
    return true;
}

// A window of this size at (x, y) moved in as far as it sticks out of the
// room.
void move_inside(const SDL_Rect& inside, const Size& size, int* x, int* y) {
    *x = std::max(inside.x, std::min(*x, inside.x + inside.w - size.w));
    *y = std::max(inside.y, std::min(*y, inside.y + inside.h - size.h));
}

// The screens pixel for pixel: below that rows and columns of the
// console's text would be dropped. No bigger than the room, though.
Size smallest_size() {
    const Size unit = layout_size(sizing.layout);
    Room r;
    if (!room(&r)) {
        return unit;
    }
    return {std::min(unit.w, r.inside.w), std::min(unit.h, r.inside.h)};
}

// The window at the layout's size times the player's scale, made smaller,
// with a word, when the desktop has no room for it; without a scale, the
// largest that fits.
void size_window() {
    const Size unit = layout_size(sizing.layout);
    Room r;
    const bool known = room(&r);
    if (sizing.scale > 0) {
        int scale = sizing.scale;
        if (known) {
            scale = fitting_scale(sizing.layout, sizing.scale, r.inside.w, r.inside.h);
            if (scale < sizing.scale) {
                report("scale " + std::to_string(sizing.scale) + " does not fit the desktop (" +
                       std::to_string(r.usable.w) + "x" + std::to_string(r.usable.h) + ") in the " +
                       layout_name(sizing.layout) + " layout; using " + std::to_string(scale));
            }
        }
        sizing.asked = {unit.w * scale, unit.h * scale};
    } else if (known) {
        const double s = scale_in(sizing.layout, r.inside.w, r.inside.h, sizing.scaling);
        sizing.asked = {std::min(r.inside.w, static_cast<int>(std::lround(s * unit.w))),
                        std::min(r.inside.h, static_cast<int>(std::lround(s * unit.h)))};
    } else {
        sizing.asked = unit;
    }
    SDL_Window* window = sdl_window();
    if (window == nullptr) {
        return;
    }
    const Size smallest = smallest_size();
    SDL_SetWindowMinimumSize(window, smallest.w, smallest.h);
    SDL_SetWindowSize(window, sizing.asked.w, sizing.asked.h);
    // Grown, it stays inside the desktop.
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    int inside_x = x, inside_y = y;
    move_inside(r.inside, sizing.asked, &inside_x, &inside_y);
    if (known && (inside_x != x || inside_y != y)) {
        SDL_SetWindowPosition(window, inside_x, inside_y);
    }
}

// The size the window was left at, no bigger than the desktop.
void restore_size(const WindowSize& size) {
    Room r;
    sizing.asked = {size.w, size.h};
    if (room(&r)) {
        sizing.asked = {std::min(size.w, r.inside.w), std::min(size.h, r.inside.h)};
    }
}

// A place inside the current desktop: on the display that holds its top
// left corner (else the first), moved in as far as it sticks out.
void place_inside(const Size& size, int x, int y) {
    SDL_Rect usable{0, 0, 0, 0};
    bool found = false;
    for (int i = 0; i < SDL_GetNumVideoDisplays() && !found; i++) {
        SDL_Rect d;
        found = SDL_GetDisplayUsableBounds(i, &d) == 0 && x >= d.x && x < d.x + d.w && y >= d.y && y < d.y + d.h;
        usable = found ? d : usable;
    }
    if (!found && SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return;
    }
    sizing.has_position = true;
    sizing.x = x;
    sizing.y = y;
    move_inside(usable, size, &sizing.x, &sizing.y);
}

bool maximised() { return (SDL_GetWindowFlags(sdl_window()) & SDL_WINDOW_MAXIMIZED) != 0; }

bool sized_by_program() { return fullscreen() || maximised(); }

// With no window manager the window can cover the display itself.
void cover_display() {
    SDL_Window* window = sdl_window();
    SDL_Rect display;
    if (SDL_GetDisplayBounds(display_of_window(), &display) != 0) {
        return;
    }
    SDL_GetWindowPosition(window, &sizing.before_cover.x, &sizing.before_cover.y);
    SDL_GetWindowSize(window, &sizing.before_cover.w, &sizing.before_cover.h);
    sizing.covering = true;
    SDL_SetWindowPosition(window, display.x, display.y);
    SDL_SetWindowSize(window, display.w, display.h);
    SDL_RaiseWindow(window);
}

void uncover_display() {
    SDL_Window* window = sdl_window();
    sizing.covering = false;
    SDL_SetWindowPosition(window, sizing.before_cover.x, sizing.before_cover.y);
    SDL_SetWindowSize(window, sizing.before_cover.w, sizing.before_cover.h);
}

}  // namespace

WindowPlace sizing_open(const WindowConfig& config) {
    sizing = Sizing{};
    sizing.layout = config.layout;
    sizing.scaling = config.scaling;
    sizing.scale = config.scale;
    sizing.configured = config.configured;
    if (config.window_size.w > 0 && config.window_size.h > 0) {
        restore_size(config.window_size);
    } else {
        size_window();  // before there is a window: the size it opens at
    }
    if (config.has_position) {
        place_inside(sizing.asked, config.x, config.y);
    }
    return {sizing.asked, sizing.has_position, sizing.x, sizing.y};
}

void sizing_attach() {
    SDL_Window* window = sdl_window();
    // The window manager has said by now how big a frame it puts around the
    // window; SDL takes that in with the events.
    SDL_PumpEvents();
    const Size smallest = smallest_size();
    SDL_SetWindowMinimumSize(window, smallest.w, smallest.h);
    // Asked for before the desktop's frame around the window was known: the
    // largest size that fits inside the frame, and the window's place with
    // its frame inside the desktop.
    Room r;
    const bool known = room(&r);
    if (known && sizing.scale == 0 && (sizing.asked.w > r.inside.w || sizing.asked.h > r.inside.h)) {
        size_window();
    }
    if (known && sizing.has_position) {
        move_inside(r.inside, sizing.asked, &sizing.x, &sizing.y);
        SDL_SetWindowPosition(window, sizing.x, sizing.y);
    }
}

Layout current_layout() { return sizing.layout; }

Placement current_placement(const Size& out) { return place_screens(sizing.layout, out.w, out.h, sizing.scaling); }

void change_layout() {
    sizing.layout = next_layout(sizing.layout);
    if (!sized_by_program()) {
        size_window();
    } else {
        const Size smallest = smallest_size();
        SDL_SetWindowMinimumSize(sdl_window(), smallest.w, smallest.h);
    }
}

void change_scaling() {
    sizing.scaling = next_scaling(sizing.scaling);
    show_notice(std::string("Scaling: ") + scaling_name(sizing.scaling), notice_seconds);
}

bool fullscreen() { return sizing.covering || (SDL_GetWindowFlags(sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void toggle_fullscreen() {
    SDL_Window* window = sdl_window();
    if (sizing.covering) {
        uncover_display();
    } else if (fullscreen()) {
        SDL_SetWindowFullscreen(window, 0);
    } else {
        switch (window_manager(window)) {
            case WindowManager::Fullscreen: SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP); break;
            case WindowManager::Absent: cover_display(); break;
            case WindowManager::NoFullscreen:
                report("no fullscreen: the window manager does not offer it; the window stays as it is");
                show_notice("No fullscreen: the window manager does not offer it", notice_seconds);
                break;
        }
    }
}

// A size the player gave the window by hand sets the scale that the next
// layout keeps; the program's own sizes (lowered to fit) do not. Below the
// smallest size (where no window manager holds it there) it grows back.
void on_resized(int w, int h) {
    if (sized_by_program() || (w == sizing.asked.w && h == sizing.asked.h)) {
        return;
    }
    const Size smallest = smallest_size();
    if (w < smallest.w || h < smallest.h) {
        SDL_SetWindowSize(sdl_window(), std::max(w, smallest.w), std::max(h, smallest.h));
        return;
    }
    const Placement at = current_placement(view_output_size());
    sizing.scale = at.scale >= 1 ? static_cast<int>(at.scale) : 1;
    sizing.asked = {w, h};
}

void on_moved(int x, int y) {
    if (!sized_by_program()) {
        sizing.has_position = true;
        sizing.x = x;
        sizing.y = y;
    }
}

WindowState sizing_state() {
    WindowState state;
    state.layout = sizing.layout;
    if (sizing.scale > 0) {
        state.scale = sizing.scale;
    }
    state.scaling = sizing.scaling;
    state.fullscreen = fullscreen();
    // The size and place out of fullscreen, which is what the next run
    // opens at.
    state.size = WindowSize{sizing.asked.w, sizing.asked.h};
    if (!sized_by_program()) {
        SDL_GetWindowPosition(sdl_window(), &sizing.x, &sizing.y);
        sizing.has_position = true;
    }
    if (sizing.has_position) {
        state.position = std::make_pair(sizing.x, sizing.y);
    }
    state.configured = sizing.configured;
    return state;
}

}  // namespace host
