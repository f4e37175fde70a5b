#include "host/web/page_viewer.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "host/common/run/frame_pacer.h"
#include "host/common/run/viewer_moves.h"

namespace host {

namespace {

// The first pass runs in slices of this many frames, as many as fit in a
// part of the refresh. The frame log comes after it, while the run is
// watched, in smaller slices that leave the refresh room for what is shown.
constexpr uint64_t first_pass_slice = 256;
constexpr double first_pass_ms = 12.0;
constexpr uint64_t log_slice = 16;
constexpr double log_ms = 6.0;

struct Watching {
    Viewer* viewer = nullptr;
    const Backend* backend = nullptr;
    void (*logged)() = nullptr;
    bool log_handed = false;  // logged has been called
    double last_ms = -1;
    std::string shown;  // the status last handed to the page
};

Watching watching;

// The JavaScript in EM_JS is no C++ to clang-format.
// clang-format off
EM_JS(void, page_viewer_status, (const char* line, double position, double frames, int playing, int prepared), {
    Module.page.viewer({line: UTF8ToString(line), position, frames, playing: playing !== 0, prepared: prepared !== 0});
});
// clang-format on

// The frame on display and its line, when they changed.
void show() {
    Viewer& v = *watching.viewer;
    const std::string line = v.status_line();
    if (line == watching.shown) {
        return;
    }
    watching.shown = line;
    if (v.top() != nullptr) {
        watching.backend->show(v.top(), v.bottom());
    }
    page_viewer_status(line.c_str(), static_cast<double>(v.position()), static_cast<double>(v.frames()),
                       v.playing() ? 1 : 0, v.prepared() ? 1 : 0);
}

// Up to `most` frames of the first pass: how many ran.
int first_pass(uint64_t most) {
    Viewer& v = *watching.viewer;
    const uint64_t before = v.position();
    return static_cast<int>((v.prepare(most) ? v.frames() : v.position()) - before);
}

// Up to `most` frames of the frame log: how many ran. The page is handed
// the log once it is whole.
int log_frames(uint64_t most) {
    Viewer& v = *watching.viewer;
    const uint64_t before = v.frames_logged();
    if (v.log_frames(most) && !watching.log_handed) {
        watching.log_handed = true;
        watching.logged();
    }
    return static_cast<int>(v.frames_logged() - before);
}

// Watching: the frames due in `elapsed_ns` at the viewer's speed, while it
// plays; how many ran.
int watch_for(int64_t elapsed_ns) {
    Viewer& v = *watching.viewer;
    const uint64_t before = v.position();
    v.advance(elapsed_ns);
    return static_cast<int>(v.position() - before);
}

// What the page's controls do, shown at once.
template <typename Does>
void control(Does does) {
    if (watching.viewer != nullptr && watching.viewer->prepared()) {
        does(*watching.viewer);
        show();
    }
}

}  // namespace

void page_viewer_start(Viewer* viewer, const Backend* backend, void (*logged)()) {
    watching = Watching{viewer, backend, logged, false, -1, ""};
    show();
}

int page_viewer_refresh(double refresh_ms) {
    Viewer& v = *watching.viewer;
    int ran = 0;
    if (!v.prepared()) {
        do {
            ran += first_pass(first_pass_slice);
        } while (!v.prepared() && emscripten_get_now() - refresh_ms < first_pass_ms);
    } else {
        if (watching.last_ms >= 0) {
            // A hidden page has no refreshes: at most two frames' worth between two.
            const double elapsed = std::min(refresh_ms - watching.last_ms, 2 * frame_offset_ns(1) / 1e6);
            ran = watch_for(static_cast<int64_t>(elapsed * 1e6));
        }
        while (!watching.log_handed && emscripten_get_now() - refresh_ms < log_ms) {
            log_frames(log_slice);
        }
    }
    watching.last_ms = refresh_ms;
    show();
    return ran;
}

int page_viewer_steps(int count) {
    Viewer& v = *watching.viewer;
    const uint64_t most = static_cast<uint64_t>(std::max(count, 0));
    int ran = 0;
    if (!v.prepared()) {
        ran = first_pass(most);
    } else if (!watching.log_handed) {
        ran = log_frames(most);
    } else {
        // A frame's time at a go: the viewer owes no more than a few frames.
        for (int i = 0; i < count; i++) {
            ran += watch_for(frame_offset_ns(1));
        }
    }
    show();
    return ran;
}

bool page_watching() { return watching.viewer != nullptr; }

void page_viewer_do(Action action) {
    control([action](Viewer& v) { viewer_move(&v, action); });
}

}  // namespace host

// --- called by the page's slider (page/viewer.js); its buttons and keys
// are actions (page_actions.h) ---

extern "C" {

EMSCRIPTEN_KEEPALIVE void glimby_viewer_seek(double frame) {
    // Any number from the page: NaN and below 1 are the first frame.
    const double wanted = frame >= 1 ? std::min(frame, 1e15) : 1;
    host::control([wanted](host::Viewer& v) { v.seek(static_cast<uint64_t>(wanted)); });
}

}  // extern "C"
