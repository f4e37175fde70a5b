#include "host/desktop/viewer_window.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>

#include "host/common/files/stop_request.h"
#include "host/common/run/frame_pacer.h"
#include "host/common/run/viewer_moves.h"
#include "host/desktop/backend_sdl.h"
#include "host/desktop/help_text.h"
#include "host/desktop/key_map.h"
#include "host/desktop/window_loop.h"
#include "host/desktop/window_view.h"

namespace host {

namespace {

// Frames of the first pass between two looks at the window's events: a few
// milliseconds' worth.
constexpr uint64_t first_pass_slice = 1024;

WindowViewer* active = nullptr;
Viewer* watched = nullptr;

// The seek bar, the viewer's first line: its cells between brackets, those
// played so far filled.
constexpr int bar_cells = 30;

std::string seek_bar(const Viewer& viewer) {
    std::string cells(bar_cells, '-');
    const uint64_t frames = viewer.frames();
    if (frames > 0 && viewer.position() > 0) {
        const uint64_t filled = frames <= 1 ? bar_cells : (viewer.position() - 1) * (bar_cells - 1) / (frames - 1) + 1;
        std::fill(cells.begin(), cells.begin() + static_cast<long>(filled), '=');
    }
    return "[" + cells + "]";
}

// Every key stops here while watching: the viewer's do their part (the
// window's pause keys play and pause the run, rather than pausing the
// window with the game's pause text), the window's go on to the window,
// and the game's go nowhere.
bool on_key(int32_t code) {
    Action action = Action::A;
    if (watched == nullptr || !watched->prepared() ||
        !viewer_action_for_keycode(desktop_window().controls.bindings, code, &action)) {
        return false;
    }
    viewer_move(watched, action);
    // The window may be held (paused, hidden): what the key did shows now.
    active->show();
    return true;
}

std::vector<std::string> lines() { return {seek_bar(*watched), watched->status_line(), viewer_key_hint()}; }

// A press on the seek bar goes to its frame; dragged, the frame follows.
// The bar's ends take the first and the last frame.
bool on_pointer(double ox, double oy, bool pressed) {
    if (watched == nullptr || !watched->prepared() || watched->frames() == 0) {
        return false;
    }
    // Dragged off the bar's row, the column under the pointer still counts.
    double column = 0;
    if (!watcher_column_at(desktop_window(), ox, oy, 0, &column) && pressed) {
        return false;
    }
    const double fraction = std::clamp((column - 1) / bar_cells, 0.0, 1.0);
    watched->seek(1 + static_cast<uint64_t>(std::llround(fraction * static_cast<double>(watched->frames() - 1))));
    active->show();
    return true;
}

const WindowWatcher watcher = {on_key, lines, on_pointer};

}  // namespace

WindowViewer::WindowViewer(Viewer* viewer) : viewer_(viewer) {
    active = this;
    watched = viewer;
    desktop_window().watcher = &watcher;
}

WindowViewer::~WindowViewer() {
    desktop_window().watcher = nullptr;
    active = nullptr;
    watched = nullptr;
}

bool WindowViewer::step(int64_t now_ns) {
    // A signal ends watching as it ends playing.
    if (!window_may_run(desktop_window()) || stop_signal() != 0) {
        return false;
    }
    if (!viewer_->prepared()) {
        viewer_->prepare(first_pass_slice);
    } else if (last_ns_ >= 0) {
        // Time the window was held does not count: at most two frames' worth
        // between turns.
        viewer_->advance(std::min(now_ns - last_ns_, 2 * frame_offset_ns(1)));
    }
    last_ns_ = now_ns;
    show();
    return true;
}

void WindowViewer::show() {
    const std::string line = viewer_->status_line();
    if (line != shown_line_ && viewer_->top() != nullptr) {
        shown_line_ = line;
        window_backend().show(viewer_->top(), viewer_->bottom());
    }
}

void watch_in_window(Viewer* viewer) {
    WindowViewer window_viewer(viewer);
    while (window_viewer.step(monotonic_ns())) {
        if (viewer->prepared()) {
            window_wait_frame(desktop_window());
        }
    }
}

}  // namespace host
