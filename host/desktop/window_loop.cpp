#include "host/desktop/window_loop.h"

#include <SDL.h>

#include <cerrno>
#include <ctime>

#include "host/common/files/save_failure.h"
#include "host/common/files/stop_request.h"
#include "host/desktop/pacing.h"
#include "host/desktop/window_actions.h"
#include "host/desktop/window_events.h"
#include "host/desktop/window_input.h"
#include "host/desktop/window_view.h"

namespace host {

namespace {

// While the game is held it waits for events, and looks this often for a
// stop signal.
constexpr int held_poll_ms = 100;
constexpr double save_notice_seconds = 6;

// A save that could not be made is said in a notice too, even while held.
void show_save_notice(Window& w) {
    const std::string notice = take_save_notice();
    if (!notice.empty()) show_notice(w, notice, save_notice_seconds);
}

bool held_by_desktop(const Window& w) {
    return (SDL_GetWindowFlags(w.view.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

int display_refresh_hz(const Window& w) {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(w.view.window);
    return SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.refresh_rate : 0;
}

}  // namespace

void loop_open(Window& w, const WindowConfig& config) {
    w.loop = Loop{};
    w.loop.fast_forward_rate = config.fast_forward_rate;
    w.loop.slow_motion_percent = config.slow_motion_percent;
    w.loop.display_hz = display_refresh_hz(w);
    w.loop.pacing = choose_pacing(config.vsync, w.loop.display_hz, view_can_wait_for_display(w));
    if (w.loop.pacing.vsync && !view_set_vsync(w, true)) {
        w.loop.pacing = {false,
                         "Frames on the game's own clock (59.83 a second): the renderer cannot wait for the "
                         "display"};
    }
    w.loop.vsync_on = w.loop.pacing.vsync;
}

bool window_may_run(Window& w) {
    handle_pending_events(w);
    hide_idle_cursor(w);
    show_save_notice(w);
    bool held = false;
    // Like the handheld's HOME menu: no frame runs until the window is
    // back, or, paused, until the player resumes (or steps one frame); the
    // wait wakes now and then for a stop signal.
    while (!window_quit_asked(w) && !watch_best_asked(w) && stop_signal() == 0 &&
           (held_by_desktop(w) || !frame_may_run(w))) {
        held = true;
        if (notice_expired(w)) {
            redraw_window(w);
        }
        wait_for_event(w, held_poll_ms);
        hide_idle_cursor(w);
        show_save_notice(w);
    }
    if (held) {
        w.loop.pacer.restart();
    }
    return !window_quit_asked(w) && !watch_best_asked(w);
}

FrameRate window_frame_rate(const Window& w) {
    switch (held_speed(w)) {
        case Speed::Fast:
            return w.loop.fast_forward_rate == unlimited_rate ? FrameRate{0, 1} : fast_rate(w.loop.fast_forward_rate);
        case Speed::Slow: return slow_rate(w.loop.slow_motion_percent);
        case Speed::Normal: break;
    }
    return w.loop.pacing.vsync ? vsync_rate(w.loop.display_hz) : handheld_rate;
}

void window_wait_frame(Window& w) {
    // Faster or slower than the display, a frame per refresh cannot be had.
    const bool vsync = w.loop.pacing.vsync && held_speed(w) == Speed::Normal;
    if (vsync != w.loop.vsync_on) {
        view_set_vsync(w, vsync);
        w.loop.vsync_on = vsync;
    }
    const FrameRate rate = window_frame_rate(w);
    if (rate.numerator == 0) {
        // Unlimited: the next frame at once, paced afresh when let go.
        w.loop.pacer.restart();
        return;
    }
    w.loop.pacer.set_rate(rate);
    const int64_t due = w.loop.pacer.next_due(monotonic_ns());
    const timespec until = {static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
    // A signal wakes the sleep early; it is taken up before the next frame.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR && stop_signal() == 0) {}
}

}  // namespace host
