#include "host/desktop/window_loop.h"

#include <SDL.h>

#include <cerrno>
#include <ctime>

#include "host/common/frame_pacer.h"
#include "host/common/save_failure.h"
#include "host/common/session.h"
#include "host/desktop/backend_sdl.h"
#include "host/desktop/window_input.h"
#include "host/desktop/window_view.h"

namespace host {

namespace {

// While the game is held it waits for events, and looks this often for a
// stop signal.
constexpr int held_poll_ms = 100;
constexpr double save_notice_seconds = 6;

FramePacer pacer;

// A save that could not be made is said in a notice too, even while held.
void show_save_notice() {
    const std::string notice = take_save_notice();
    if (!notice.empty()) show_notice(notice, save_notice_seconds);
}

bool held_by_desktop() { return (SDL_GetWindowFlags(sdl_window()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0; }

}  // namespace

bool window_may_run() {
    handle_pending_events();
    hide_idle_cursor();
    show_save_notice();
    bool held = false;
    // Like the handheld's HOME menu: no frame runs until the window is
    // back, or, paused, until the player resumes (or steps one frame); the
    // wait wakes now and then for a stop signal.
    while (!window_quit_asked() && stop_signal() == 0 && (held_by_desktop() || !frame_may_run())) {
        held = true;
        if (notice_expired()) {
            redraw_window();
        }
        wait_for_event(held_poll_ms);
        hide_idle_cursor();
        show_save_notice();
    }
    if (held) {
        pacer.restart();
    }
    return !window_quit_asked();
}

void window_wait_frame() {
    if (fast_forward_held() && !game_paused()) {
        // Fast-forward: the next frame at once, paced afresh when let go.
        pacer.restart();
        return;
    }
    const int64_t due = pacer.next_due(monotonic_ns());
    const timespec until = {static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
    // A signal wakes the sleep early; it is taken up before the next frame.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR && stop_signal() == 0) {}
}

void run_in_window(Run* run) {
    run->start(&window_backend());
    while (window_may_run()) {
        window_wait_frame();
        if (!run->frame()) {
            break;
        }
    }
}

}  // namespace host
