#include "host/desktop/window_sizing.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "host/common/files/report.h"
#include "host/desktop/window_settings.h"
#include "host/desktop/window_view.h"
#include "host/desktop/x11_desktop.h"

namespace host {

namespace {

constexpr double notice_seconds = 3;

int display_of_window(const Window& w) {
    SDL_Window* window = w.view.window;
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

bool room(const Window& w, Room* r) {
    if (SDL_GetDisplayUsableBounds(display_of_window(w), &r->usable) != 0) {
        return false;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (w.view.window == nullptr || SDL_GetWindowBordersSize(w.view.window, &top, &left, &bottom, &right) != 0) {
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
Size smallest_size(const Window& w) {
    const Size unit = layout_size(w.sizing.layout);
    Room r;
    if (!room(w, &r)) {
        return unit;
    }
    return {std::min(unit.w, r.inside.w), std::min(unit.h, r.inside.h)};
}

// The window at the layout's size times the player's scale, made smaller,
// with a word, when the desktop has no room for it; without a scale, the
// largest that fits.
void size_window(Window& w) {
    const Size unit = layout_size(w.sizing.layout);
    Room r;
    const bool known = room(w, &r);
    if (w.sizing.scale > 0) {
        int scale = w.sizing.scale;
        if (known) {
            scale = fitting_scale(w.sizing.layout, w.sizing.scale, r.inside.w, r.inside.h);
            if (scale < w.sizing.scale) {
                report("scale " + std::to_string(w.sizing.scale) + " does not fit the desktop (" +
                       std::to_string(r.usable.w) + "x" + std::to_string(r.usable.h) + ") in the " +
                       layout_name(w.sizing.layout) + " layout; using " + std::to_string(scale));
            }
        }
        w.sizing.asked = {unit.w * scale, unit.h * scale};
    } else if (known) {
        const double s = scale_in(w.sizing.layout, r.inside.w, r.inside.h, w.sizing.scaling);
        w.sizing.asked = {std::min(r.inside.w, static_cast<int>(std::lround(s * unit.w))),
                          std::min(r.inside.h, static_cast<int>(std::lround(s * unit.h)))};
    } else {
        w.sizing.asked = unit;
    }
    SDL_Window* window = w.view.window;
    if (window == nullptr) {
        return;
    }
    const Size smallest = smallest_size(w);
    SDL_SetWindowMinimumSize(window, smallest.w, smallest.h);
    SDL_SetWindowSize(window, w.sizing.asked.w, w.sizing.asked.h);
    // Grown, it stays inside the desktop.
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    int inside_x = x, inside_y = y;
    move_inside(r.inside, w.sizing.asked, &inside_x, &inside_y);
    if (known && (inside_x != x || inside_y != y)) {
        SDL_SetWindowPosition(window, inside_x, inside_y);
    }
}

// The size the window was left at, no bigger than the desktop.
void restore_size(Window& w, const WindowSize& size) {
    Room r;
    w.sizing.asked = {size.w, size.h};
    if (room(w, &r)) {
        w.sizing.asked = {std::min(size.w, r.inside.w), std::min(size.h, r.inside.h)};
    }
}

// A place inside the current desktop: on the display that holds its top
// left corner (else the first), moved in as far as it sticks out.
void place_inside(Window& w, const Size& size, int x, int y) {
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
    w.sizing.has_position = true;
    w.sizing.x = x;
    w.sizing.y = y;
    move_inside(usable, size, &w.sizing.x, &w.sizing.y);
}

bool maximised(const Window& w) { return (SDL_GetWindowFlags(w.view.window) & SDL_WINDOW_MAXIMIZED) != 0; }

bool sized_by_program(const Window& w) { return fullscreen(w) || maximised(w); }

// With no window manager the window can cover the display itself.
void cover_display(Window& w) {
    SDL_Window* window = w.view.window;
    SDL_Rect display;
    if (SDL_GetDisplayBounds(display_of_window(w), &display) != 0) {
        return;
    }
    SDL_GetWindowPosition(window, &w.sizing.before_cover.x, &w.sizing.before_cover.y);
    SDL_GetWindowSize(window, &w.sizing.before_cover.w, &w.sizing.before_cover.h);
    w.sizing.covering = true;
    SDL_SetWindowPosition(window, display.x, display.y);
    SDL_SetWindowSize(window, display.w, display.h);
    SDL_RaiseWindow(window);
}

void uncover_display(Window& w) {
    SDL_Window* window = w.view.window;
    w.sizing.covering = false;
    SDL_SetWindowPosition(window, w.sizing.before_cover.x, w.sizing.before_cover.y);
    SDL_SetWindowSize(window, w.sizing.before_cover.w, w.sizing.before_cover.h);
}

}  // namespace

WindowPlace sizing_open(Window& w, const WindowConfig& config) {
    w.sizing = Sizing{};
    w.sizing.layout = config.layout;
    w.sizing.scaling = config.scaling;
    w.sizing.scale = config.scale;
    w.sizing.configured = config.configured;
    if (config.window_size.w > 0 && config.window_size.h > 0) {
        restore_size(w, config.window_size);
    } else {
        size_window(w);  // before there is a window: the size it opens at
    }
    if (config.has_position) {
        place_inside(w, w.sizing.asked, config.x, config.y);
    }
    return {w.sizing.asked, w.sizing.has_position, w.sizing.x, w.sizing.y};
}

void sizing_attach(Window& w) {
    SDL_Window* window = w.view.window;
    // The window manager has said by now how big a frame it puts around the
    // window; SDL takes that in with the events.
    SDL_PumpEvents();
    const Size smallest = smallest_size(w);
    SDL_SetWindowMinimumSize(window, smallest.w, smallest.h);
    // Asked for before the desktop's frame around the window was known: the
    // largest size that fits inside the frame, and the window's place with
    // its frame inside the desktop.
    Room r;
    const bool known = room(w, &r);
    if (known && w.sizing.scale == 0 && (w.sizing.asked.w > r.inside.w || w.sizing.asked.h > r.inside.h)) {
        size_window(w);
    }
    if (known && w.sizing.has_position) {
        move_inside(r.inside, w.sizing.asked, &w.sizing.x, &w.sizing.y);
        SDL_SetWindowPosition(window, w.sizing.x, w.sizing.y);
    }
}

void change_layout(Window& w) {
    w.sizing.layout = next_layout(w.sizing.layout);
    if (!sized_by_program(w)) {
        size_window(w);
    } else {
        const Size smallest = smallest_size(w);
        SDL_SetWindowMinimumSize(w.view.window, smallest.w, smallest.h);
    }
}

void change_scaling(Window& w) {
    w.sizing.scaling = next_scaling(w.sizing.scaling);
    show_notice(w, std::string("Scaling: ") + scaling_name(w.sizing.scaling), notice_seconds);
}

bool fullscreen(const Window& w) {
    return w.sizing.covering || (SDL_GetWindowFlags(w.view.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void toggle_fullscreen(Window& w) {
    SDL_Window* window = w.view.window;
    if (w.sizing.covering) {
        uncover_display(w);
    } else if (fullscreen(w)) {
        SDL_SetWindowFullscreen(window, 0);
    } else {
        switch (window_manager(window)) {
            case WindowManager::Fullscreen: SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP); break;
            case WindowManager::Absent: cover_display(w); break;
            case WindowManager::NoFullscreen:
                report("no fullscreen: the window manager does not offer it; the window stays as it is");
                show_notice(w, "No fullscreen: the window manager does not offer it", notice_seconds);
                break;
        }
    }
}

// A size the player gave the window by hand sets the scale that the next
// layout keeps; the program's own sizes (lowered to fit) do not. Below the
// smallest size (where no window manager holds it there) it grows back.
void on_resized(Window& w, int width, int height) {
    if (sized_by_program(w) || (width == w.sizing.asked.w && height == w.sizing.asked.h)) {
        return;
    }
    const Size smallest = smallest_size(w);
    if (width < smallest.w || height < smallest.h) {
        SDL_SetWindowSize(w.view.window, std::max(width, smallest.w), std::max(height, smallest.h));
        return;
    }
    const Placement at = current_placement(w, view_output_size(w));
    w.sizing.scale = at.scale >= 1 ? static_cast<int>(at.scale) : 1;
    w.sizing.asked = {width, height};
}

void on_moved(Window& w, int x, int y) {
    if (!sized_by_program(w)) {
        w.sizing.has_position = true;
        w.sizing.x = x;
        w.sizing.y = y;
    }
}

WindowState sizing_state(Window& w) {
    WindowState state;
    state.layout = w.sizing.layout;
    if (w.sizing.scale > 0) {
        state.scale = w.sizing.scale;
    }
    state.scaling = w.sizing.scaling;
    state.fullscreen = fullscreen(w);
    // The size and place out of fullscreen, which is what the next run
    // opens at.
    state.size = WindowSize{w.sizing.asked.w, w.sizing.asked.h};
    if (!sized_by_program(w)) {
        SDL_GetWindowPosition(w.view.window, &w.sizing.x, &w.sizing.y);
        w.sizing.has_position = true;
    }
    if (w.sizing.has_position) {
        state.position = std::make_pair(w.sizing.x, w.sizing.y);
    }
    state.configured = w.sizing.configured;
    return state;
}

}  // namespace host
