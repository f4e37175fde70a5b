#include "host/desktop/window_view.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/common/run/frame_pacer.h"
#include "host/desktop/overlay.h"
#include "host/desktop/renderer_view.h"
#include "host/desktop/surface_view.h"
#include "host/desktop/window_cover.h"
#include "host/desktop/x11_watch.h"
#include "platform/screens.h"

namespace host {

namespace {

// The bottom screen's rows from here down hold "Tap here to break the game"
// on the title and game-over pages, and the area that takes the tap.
constexpr int break_row_top = 215;

bool notice_showing(const View& view) { return !view.notice.empty() && monotonic_ns() < view.notice_until_ns; }

}  // namespace

bool view_open(Window& w, SDL_Window* window, RendererChoice choice, Error* error) {
    w.view.window = window;
    SDL_Renderer* renderer = chosen_renderer(window, choice);
    if (renderer == nullptr && choice != RendererChoice::Accelerated) {
        w.view.surface = std::make_unique<SurfaceView>();
        if (w.view.surface->open(window)) {
            return true;
        }
        // A surface of a kind the view cannot write: SDL's renderer after all.
        w.view.surface.reset();
        renderer = SDL_CreateRenderer(window, -1, 0);
    }
    if (renderer == nullptr) {
        error->message = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    w.view.renderer = std::make_unique<RendererView>();
    return w.view.renderer->open(renderer, error);
}

void view_close(Window& w) { w.view = View{}; }

Size view_output_size(const Window& w) {
    Size out{0, 0};
    if (w.view.renderer != nullptr) {
        return w.view.renderer->output_size();
    }
    if (w.view.window != nullptr) {
        SDL_GetWindowSizeInPixels(w.view.window, &out.w, &out.h);
    }
    return out;
}

void to_output(const Window& w, double wx, double wy, double* ox, double* oy) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w.view.window, &ww, &wh);
    const Size out = view_output_size(w);
    *ox = ww > 0 ? wx * out.w / ww : wx;
    *oy = wh > 0 ? wy * out.h / wh : wy;
}

void view_show(Window& w, const uint8_t* top, const uint8_t* bottom_rgb) {
    w.view.top = top;
    w.view.bottom = bottom_rgb;
    redraw_window(w);
}

bool view_frame(const Window& w, const uint8_t** top, const uint8_t** bottom_rgb) {
    *top = w.view.top;
    *bottom_rgb = w.view.bottom;
    return w.view.top != nullptr;
}

void redraw_window(Window& w) {
    if (x11_window_gone() || (w.view.surface == nullptr && w.view.renderer == nullptr)) {
        return;  // nothing to draw on, and the drawing library would trip over it
    }
    const Size out = view_output_size(w);
    const Placement at = current_placement(w, out);
    const Rect whole{0, 0, out.w, out.h};
    // The play is on the top screen: what the window says goes on the
    // bottom one, the notices above "Tap here to break the game".
    const Rect bottom = at.bottom.w > 0 && at.bottom.h > 0 ? at.bottom : whole;
    const Rect above_break{bottom.x, bottom.y, bottom.w, bottom.h * break_row_top / platform::bottom_height};
    const auto room_of = [](const Rect& area) { return text_room(area.w, area.h); };
    Overlay overlay;
    overlay.dimmed = window_dimmed(w);
    const std::vector<std::string> watcher = watcher_lines(w);
    w.view.watcher_at = {0, 0, 0, 0};
    // A box goes below the viewer's lines.
    Rect box_area = bottom;
    if (!watcher.empty()) {
        const Panel& panel = w.view.watcher.of(wrapped(watcher, room_of(bottom).columns));
        w.view.watcher_at = panel_rect_in(panel, bottom, PanelPlace::Top);
        overlay.panels.push_back({&panel, w.view.watcher_at});
        const int below = w.view.watcher_at.y + w.view.watcher_at.h;
        box_area = {bottom.x, below, bottom.w, std::max(0, bottom.y + bottom.h - below)};
    }
    const bool box = centre_is_box(w);
    const Rect& centre_area = box ? box_area : whole;
    const std::vector<std::string> centre = centre_lines(w, room_of(centre_area).columns, room_of(centre_area).rows);
    PlacedPanel centre_panel{nullptr, {0, 0, 0, 0}};
    if (!centre.empty()) {
        const Panel& panel = w.view.centre.of(centre);
        centre_panel = {&panel, panel_rect_in(panel, centre_area, PanelPlace::Centre)};
    }
    // A box lies under the notices; a page (the help, the controls page),
    // which the player is reading, over them.
    if (box && centre_panel.panel != nullptr) overlay.panels.push_back(centre_panel);
    w.view.notice_drawn = notice_showing(w.view);
    if (w.view.notice_drawn) {
        const Panel& panel = w.view.notice_panel.of(wrapped({w.view.notice}, room_of(above_break).columns));
        overlay.panels.push_back({&panel, panel_rect_in(panel, above_break, PanelPlace::Bottom)});
    }
    if (!box && centre_panel.panel != nullptr) overlay.panels.push_back(centre_panel);
    uint16_t px = 0, py = 0;
    bool touching = false;
    if (pad_pointer_at(w, &px, &py, &touching) && at.bottom.w > 0) {
        // At the bottom screen's whole scale, its centre on the pixel.
        const Panel& mark = pointer_mark(touching);
        const int k = std::max(1, at.bottom.w / platform::bottom_width);
        const int cx = at.bottom.x + static_cast<int>((px + 0.5) * at.bottom.w / platform::bottom_width);
        const int cy = at.bottom.y + static_cast<int>((py + 0.5) * at.bottom.h / platform::bottom_height);
        overlay.panels.push_back({&mark, {cx - mark.w / 2 * k, cy - mark.h / 2 * k, mark.w * k, mark.h * k}});
    }
    if (w.view.surface != nullptr) {
        if (w.view.top == nullptr) {
            w.view.surface->clear(overlay);
        } else {
            w.view.surface->present(at, w.view.top, w.view.bottom, overlay);
        }
    } else {
        w.view.renderer->present(at, w.view.top, w.view.bottom, overlay);
    }
}

Placement current_placement(const Window& w, const Size& out) {
    return place_screens(w.sizing.layout, out.w, out.h, w.sizing.scaling);
}

bool view_can_wait_for_display(const Window& w) { return w.view.renderer != nullptr; }

bool view_set_vsync(Window& w, bool on) { return w.view.renderer != nullptr && w.view.renderer->set_vsync(on); }

void view_resized(Window& w) {
    if (w.view.surface != nullptr) {
        w.view.surface->resize();
    }
}

bool notice_expired(const Window& w) { return w.view.notice_drawn && !notice_showing(w.view); }

bool watcher_column_at(const Window& w, double ox, double oy, int row, double* column) {
    const Rect& at = w.view.watcher_at;
    const Panel& panel = w.view.watcher.panel;
    if (at.w <= 0 || panel.w <= 0) {
        return false;
    }
    const int k = std::max(1, at.w / panel.w);
    *column = ((ox - at.x) / k - text_margin) / text_glyph_size;
    // The row's whole height, the gap below it too: easier to hit.
    const double top = at.y + (text_margin + row * text_line_height) * k;
    return ox >= at.x && ox < at.x + at.w && oy >= top && oy < top + text_line_height * k;
}

void show_notice(Window& w, const std::string& text, double seconds) {
    if (w.view.renderer == nullptr && w.view.surface == nullptr) {
        return;
    }
    w.view.notice = text;
    w.view.notice_until_ns = monotonic_ns() + static_cast<int64_t>(seconds * 1e9);
    redraw_window(w);
}

}  // namespace host
