#include "host/desktop/window_loop.h"

#include <SDL.h>

#include <cerrno>
#include <ctime>

#include "host/common/run/frame_pacer.h"
#include "host/common/files/save_failure.h"
#include "host/common/run/session.h"
#include "host/desktop/backend_sdl.h"
#include "host/desktop/pacing.h"
#include "host/desktop/practice.h"
#include "host/desktop/window_actions.h"
#include "host/desktop/window_input.h"
#include "host/desktop/window_view.h"

namespace host {

namespace {

// While the game is held it waits for events, and looks this often for a
// stop signal.
constexpr int held_poll_ms = 100;
constexpr double save_notice_seconds = 6;

struct Loop {
    FramePacer pacer;
    PacingChoice pacing{false, ""};
    int display_hz = 0;
    int fast_forward_rate = 3;
    int slow_motion_percent = 50;
    bool vsync_on = false;  // the drawing waits for the display's refresh now
};

Loop loop;

// A save that could not be made is said in a notice too, even while held.
void show_save_notice() {
    const std::string notice = take_save_notice();
    if (!notice.empty()) show_notice(notice, save_notice_seconds);
}

bool held_by_desktop() { return (SDL_GetWindowFlags(sdl_window()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0; }

int display_refresh_hz() {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(sdl_window());
    return SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.refresh_rate : 0;
}

}  // namespace

void loop_open(const WindowConfig& config) {
    loop = Loop{};
    loop.fast_forward_rate = config.fast_forward_rate;
    loop.slow_motion_percent = config.slow_motion_percent;
    loop.display_hz = display_refresh_hz();
    loop.pacing = choose_pacing(config.vsync, loop.display_hz, view_can_wait_for_display());
    if (loop.pacing.vsync && !view_set_vsync(true)) {
        loop.pacing = {false,
                       "Frames on the game's own clock (59.83 a second): the renderer cannot wait for the "
                       "display"};
    }
    loop.vsync_on = loop.pacing.vsync;
    actions_show_pacing(loop.pacing.reason);
}

const std::string& pacing_reason() { return loop.pacing.reason; }

bool window_may_run() {
    handle_pending_events();
    hide_idle_cursor();
    show_save_notice();
    bool held = false;
    // Like the handheld's HOME menu: no frame runs until the window is
    // back, or, paused, until the player resumes (or steps one frame); the
    // wait wakes now and then for a stop signal.
    while (!window_quit_asked() && !watch_best_asked() && stop_signal() == 0 &&
           (held_by_desktop() || !frame_may_run())) {
        held = true;
        if (notice_expired()) {
            redraw_window();
        }
        wait_for_event(held_poll_ms);
        hide_idle_cursor();
        show_save_notice();
    }
    if (held) {
        loop.pacer.restart();
    }
    return !window_quit_asked() && !watch_best_asked();
}

bool window_watch_best_asked() { return take_watch_best(); }

FrameRate window_frame_rate() {
    switch (held_speed()) {
        case Speed::Fast:
            return loop.fast_forward_rate == unlimited_rate ? FrameRate{0, 1} : fast_rate(loop.fast_forward_rate);
        case Speed::Slow: return slow_rate(loop.slow_motion_percent);
        case Speed::Normal: break;
    }
    return loop.pacing.vsync ? vsync_rate(loop.display_hz) : handheld_rate;
}

void window_wait_frame() {
    // Faster or slower than the display, a frame per refresh cannot be had.
    const bool vsync = loop.pacing.vsync && held_speed() == Speed::Normal;
    if (vsync != loop.vsync_on) {
        view_set_vsync(vsync);
        loop.vsync_on = vsync;
    }
    const FrameRate rate = window_frame_rate();
    if (rate.numerator == 0) {
        // Unlimited: the next frame at once, paced afresh when let go.
        loop.pacer.restart();
        return;
    }
    loop.pacer.set_rate(rate);
    const int64_t due = loop.pacer.next_due(monotonic_ns());
    const timespec until = {static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
    // A signal wakes the sleep early; it is taken up before the next frame.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR && stop_signal() == 0) {}
}

void run_in_window(Run* run) {
    run->start(&window_backend());
    while (window_may_run()) {
        window_wait_frame();
        // Held, the rewind key takes the game a frame back a turn, and
        // holds it at the earliest frame kept.
        if (rewind_held() && !rewind_frame()) {
            continue;
        }
        practice_before_frame();
        if (!run->frame()) {
            break;
        }
        practice_after_frame();
    }
}

}  // namespace host
