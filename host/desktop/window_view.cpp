#include "host/desktop/window_view.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/common/run/frame_pacer.h"
#include "host/desktop/backend_sdl.h"
#include "host/desktop/overlay.h"
#include "host/desktop/practice.h"
#include "host/desktop/renderer_view.h"
#include "host/desktop/surface_view.h"
#include "host/desktop/window_actions.h"
#include "host/desktop/window_input.h"
#include "host/desktop/window_sizing.h"
#include "host/desktop/x11_watch.h"
#include "platform/screens.h"

namespace host {

namespace {

// The bottom screen's rows from here down hold "Tap here to break the game"
// on the title and game-over pages, and the area that takes the tap.
constexpr int break_row_top = 215;

// A panel of text and the lines it was made of, made anew only when they
// change.
struct PanelSlot {
    std::vector<std::string> lines;
    Panel panel;

    const Panel& of(const std::vector<std::string>& wanted) {
        if (lines != wanted || (panel.w == 0 && !wanted.empty())) {
            lines = wanted;
            panel = text_panel(wanted);
        }
        return panel;
    }
};

struct View {
    SDL_Window* window = nullptr;
    // Without a GPU the processor draws into the window's surface instead
    // of the renderer: one of the two is open.
    std::unique_ptr<SurfaceView> surface;
    std::unique_ptr<RendererView> renderer;
    const uint8_t* top = nullptr;
    const uint8_t* bottom = nullptr;
    std::string notice;
    int64_t notice_until_ns = 0;
    bool notice_drawn = false;
    PanelSlot centre;
    PanelSlot notice_panel;
    PanelSlot watcher;
    Rect watcher_at{0, 0, 0, 0};  // where the viewer's lines were drawn
};

View view;

bool notice_showing() { return !view.notice.empty() && monotonic_ns() < view.notice_until_ns; }

}  // namespace

bool view_open(SDL_Window* window, RendererChoice choice, Error* error) {
    view.window = window;
    SDL_Renderer* renderer = chosen_renderer(window, choice);
    if (renderer == nullptr && choice != RendererChoice::Accelerated) {
        view.surface = std::make_unique<SurfaceView>();
        if (view.surface->open(window)) {
            return true;
        }
        // A surface of a kind the view cannot write: SDL's renderer after all.
        view.surface.reset();
        renderer = SDL_CreateRenderer(window, -1, 0);
    }
    if (renderer == nullptr) {
        error->message = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    view.renderer = std::make_unique<RendererView>();
    return view.renderer->open(renderer, error);
}

void view_close() { view = View{}; }

SDL_Window* sdl_window() { return view.window; }

Size view_output_size() {
    Size out{0, 0};
    if (view.renderer != nullptr) {
        return view.renderer->output_size();
    }
    if (view.window != nullptr) {
        SDL_GetWindowSizeInPixels(view.window, &out.w, &out.h);
    }
    return out;
}

void to_output(double wx, double wy, double* ox, double* oy) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(view.window, &ww, &wh);
    const Size out = view_output_size();
    *ox = ww > 0 ? wx * out.w / ww : wx;
    *oy = wh > 0 ? wy * out.h / wh : wy;
}

void view_show(const uint8_t* top, const uint8_t* bottom_rgb) {
    view.top = top;
    view.bottom = bottom_rgb;
    redraw_window();
}

bool view_frame(const uint8_t** top, const uint8_t** bottom_rgb) {
    *top = view.top;
    *bottom_rgb = view.bottom;
    return view.top != nullptr;
}

void redraw_window() {
    if (x11_window_gone() || (view.surface == nullptr && view.renderer == nullptr)) {
        return;  // nothing to draw on, and the drawing library would trip over it
    }
    const Size out = view_output_size();
    const Placement at = current_placement(out);
    const Rect whole{0, 0, out.w, out.h};
    // The play is on the top screen: what the window says goes on the
    // bottom one, the notices above "Tap here to break the game".
    const Rect bottom = at.bottom.w > 0 && at.bottom.h > 0 ? at.bottom : whole;
    const Rect above_break{bottom.x, bottom.y, bottom.w, bottom.h * break_row_top / platform::bottom_height};
    const auto room_of = [](const Rect& area) { return text_room(area.w, area.h); };
    Overlay overlay;
    overlay.dimmed = window_dimmed();
    std::vector<std::string> watcher = watcher_lines();
    for (const std::string& line : practice_lines()) watcher.push_back(line);
    view.watcher_at = {0, 0, 0, 0};
    // A box goes below the viewer's lines.
    Rect box_area = bottom;
    if (!watcher.empty()) {
        const Panel& panel = view.watcher.of(wrapped(watcher, room_of(bottom).columns));
        view.watcher_at = panel_rect_in(panel, bottom, PanelPlace::Top);
        overlay.panels.push_back({&panel, view.watcher_at});
        const int below = view.watcher_at.y + view.watcher_at.h;
        box_area = {bottom.x, below, bottom.w, std::max(0, bottom.y + bottom.h - below)};
    }
    const bool box = centre_is_box();
    const Rect& centre_area = box ? box_area : whole;
    const std::vector<std::string> centre = centre_lines(room_of(centre_area).columns, room_of(centre_area).rows);
    PlacedPanel centre_panel{nullptr, {0, 0, 0, 0}};
    if (!centre.empty()) {
        const Panel& panel = view.centre.of(centre);
        centre_panel = {&panel, panel_rect_in(panel, centre_area, PanelPlace::Centre)};
    }
    // A box lies under the notices; a page (the help, the controls page),
    // which the player is reading, over them.
    if (box && centre_panel.panel != nullptr) overlay.panels.push_back(centre_panel);
    view.notice_drawn = notice_showing();
    if (view.notice_drawn) {
        const Panel& panel = view.notice_panel.of(wrapped({view.notice}, room_of(above_break).columns));
        overlay.panels.push_back({&panel, panel_rect_in(panel, above_break, PanelPlace::Bottom)});
    }
    if (!box && centre_panel.panel != nullptr) overlay.panels.push_back(centre_panel);
    uint16_t px = 0, py = 0;
    bool touching = false;
    if (pad_pointer_at(&px, &py, &touching) && at.bottom.w > 0) {
        // At the bottom screen's whole scale, its centre on the pixel.
        const Panel& mark = pointer_mark(touching);
        const int k = std::max(1, at.bottom.w / platform::bottom_width);
        const int cx = at.bottom.x + static_cast<int>((px + 0.5) * at.bottom.w / platform::bottom_width);
        const int cy = at.bottom.y + static_cast<int>((py + 0.5) * at.bottom.h / platform::bottom_height);
        overlay.panels.push_back({&mark, {cx - mark.w / 2 * k, cy - mark.h / 2 * k, mark.w * k, mark.h * k}});
    }
    if (view.surface != nullptr) {
        if (view.top == nullptr) {
            view.surface->clear();
        } else {
            view.surface->present(at, view.top, view.bottom, overlay);
        }
    } else {
        view.renderer->present(at, view.top, view.bottom, overlay);
    }
}

bool view_can_wait_for_display() { return view.renderer != nullptr; }

bool view_set_vsync(bool on) { return view.renderer != nullptr && view.renderer->set_vsync(on); }

void view_resized() {
    if (view.surface != nullptr) {
        view.surface->resize();
    }
}

bool notice_expired() { return view.notice_drawn && !notice_showing(); }

bool watcher_column_at(double ox, double oy, int row, double* column) {
    const Rect& at = view.watcher_at;
    const Panel& panel = view.watcher.panel;
    if (at.w <= 0 || panel.w <= 0) {
        return false;
    }
    const int k = std::max(1, at.w / panel.w);
    *column = ((ox - at.x) / k - text_margin) / text_glyph_size;
    // The row's whole height, the gap below it too: easier to hit.
    const double top = at.y + (text_margin + row * text_line_height) * k;
    return ox >= at.x && ox < at.x + at.w && oy >= top && oy < top + text_line_height * k;
}

void show_notice(const std::string& text, double seconds) {
    if (view.renderer == nullptr && view.surface == nullptr) {
        return;
    }
    view.notice = text;
    view.notice_until_ns = monotonic_ns() + static_cast<int64_t>(seconds * 1e9);
    redraw_window();
}

}  // namespace host
