#include "host/desktop/window_actions.h"

#include <unistd.h>

#include "game/progress.h"
#include "host/common/files/report.h"
#include "host/common/input/handheld_keys.h"
#include "host/common/input/pause.h"
#include "host/common/input/question.h"
#include "host/common/replay/share_link.h"
#include "host/desktop/controls_page.h"
#include "host/desktop/key_map.h"
#include "host/desktop/overlay.h"
#include "host/desktop/practice.h"
#include "host/desktop/screenshot.h"
#include "host/desktop/window_cover.h"
#include "host/desktop/window_input.h"
#include "host/desktop/window_sizing.h"
#include "host/desktop/window_view.h"
#include "platform/input.h"

namespace host {

namespace {

constexpr double notice_seconds = 4;

// Pausing and resuming let go of everything held, so that nothing held
// across the pause, and not the key that resumes, reaches the game.
void toggle_pause(Window& w) {
    w.controls.pause.toggle();
    release_live_input(w);
    redraw_window(w);
}

void resume(Window& w) {
    if (w.controls.pause.paused()) {
        w.controls.pause.toggle();
    }
    w.controls.question.dismiss();
    release_live_input(w);
    redraw_window(w);
}

void show_help(Window& w) {
    w.controls.help_shown = true;
    w.controls.help_page = 0;
    release_live_input(w);
    redraw_window(w);
}

// Any key turns the help's page, and closes it after the last; the controls
// key goes to the controls page.
void help_key(Window& w, bool to_controls) {
    const Size out = view_output_size(w);
    const TextRoom room = text_room(out.w, out.h);
    w.controls.help_page++;
    if (to_controls || w.controls.help_page >= page_count(help_text(w, room.columns), room.rows)) {
        w.controls.help_shown = false;
        if (to_controls) {
            controls_page_open(w.page, &w.controls.bindings, w.controls.config_file);
        }
    }
    release_live_input(w);
    redraw_window(w);
}

// START asks first, and W during a flight; the same press again is the
// answer. START's answer reaches the game, which ends on it; in the viewer
// it closes the window. W's ends the session for the viewer of the best run.
void leaving_pressed(Window& w, Leaving what) {
    if (w.controls.question.press(what, w.controls.pressed, window_clock_ns())) {
        if (what == Leaving::WatchBest) {
            w.controls.watch_best = true;
        } else if (w.watcher != nullptr) {
            w.controls.quit = true;
        } else {
            start_next_frame(w);
        }
        if (w.controls.pause.paused()) {
            w.controls.pause.toggle();
        }
    }
    release_live_input(w);
    redraw_window(w);
}

// The session ends, and the window goes on as the viewer of the best run;
// not while watching, and not before a run is kept.
void ask_to_watch_best(Window& w) {
    if (w.watcher != nullptr) {
        return;
    }
    if (w.controls.best_run.empty() || ::access(w.controls.best_run.c_str(), R_OK) != 0) {
        show_notice(w, "No best run kept yet", notice_seconds);
        return;
    }
    // A flight is not left on one press, as START does not quit on one.
    if (w.controls.confirm_quit && w.controls.live && game::progress().in_flight) {
        leaving_pressed(w, Leaving::WatchBest);
        return;
    }
    w.controls.watch_best = true;
}

// The best run's share link on the clipboard, for the player to paste
// after the page's address.
void copy_best_link(Window& w) {
    if (w.controls.best_run.empty() || ::access(w.controls.best_run.c_str(), R_OK) != 0) {
        show_notice(w, "No best run kept yet", notice_seconds);
        return;
    }
    std::string link;
    Error error;
    if (!share_link_of_file(w.controls.best_run, &link, &error)) {
        report("the best run's link: " + error.message);
        show_notice(w, "The best run's link could not be made", notice_seconds);
    } else if (SDL_SetClipboardText(link.c_str()) != 0) {
        report(std::string("the best run's link: the clipboard: ") + SDL_GetError());
        show_notice(w, "The clipboard could not take the link", notice_seconds);
    } else {
        show_notice(w, "The best run's link is on the clipboard", notice_seconds);
    }
}

void do_action(Window& w, Action action) {
    const uint8_t *top = nullptr, *bottom = nullptr;
    switch (action) {
        case Action::Pause: toggle_pause(w); break;
        case Action::Help: show_help(w); break;
        case Action::Controls:
            controls_page_open(w.page, &w.controls.bindings, w.controls.config_file);
            release_live_input(w);
            redraw_window(w);
            break;
        case Action::Layout:
            change_layout(w);
            lift_styluses(w);
            break;
        case Action::Scaling:
            change_scaling(w);
            redraw_window(w);
            break;
        case Action::Fullscreen: toggle_fullscreen(w); break;
        case Action::Screenshot:
            if (view_frame(w, &top, &bottom)) {
                show_notice(
                    w, save_screenshot(w.sizing.layout, top, bottom, screenshot_directory(w.controls.named_pictures)),
                    notice_seconds);
            }
            break;
        case Action::FrameAdvance: w.controls.pause.step(); break;
        case Action::FastForward: w.controls.fast = true; break;
        case Action::SlowMotion: w.controls.slow = true; break;
        case Action::Pointer: toggle_pad_pointer(w); break;
        case Action::WatchBest: ask_to_watch_best(w); break;
        case Action::CopyLink: copy_best_link(w); break;
        case Action::SaveState:
            if (w.watcher == nullptr) ask_save_state(w);
            break;
        case Action::LoadState:
            if (w.watcher == nullptr) ask_load_state(w);
            break;
        case Action::Rewind: w.controls.rewinding = w.watcher == nullptr; break;
        case Action::LeavePractice: ask_leave_practice(w); break;
        default: break;
    }
}

// The controls page says in a notice where it kept what changed as it
// closes.
void show_page_notice(Window& w, const std::string& notice) {
    if (!notice.empty()) show_notice(w, notice, notice_seconds);
}

// The window's actions a key or button is bound to, done; false when it is
// bound to none (it is then a handheld key, or nothing).
template <typename Does>
bool window_actions(Window& w, Does does) {
    bool any = false;
    for (int i = bindable_key_count; i < action_count; i++) {
        if (does(static_cast<Action>(i))) {
            do_action(w, static_cast<Action>(i));
            any = true;
        }
    }
    return any;
}

// While the question shows, the press that asked it (for START, the
// question's own keys too, whatever START is on) answers and anything else
// resumes.
bool answer(Window& w, bool start, bool watch_best) {
    const Leaving what = w.controls.question.what();
    if ((what == Leaving::Quit && start) || (what == Leaving::WatchBest && watch_best)) {
        leaving_pressed(w, what);
    } else {
        resume(w);
    }
    return true;
}

// START while the player plays or watches: asks, or with confirm_quit =
// no, quits the viewer at once (the game takes its START itself).
bool start_key(Window& w, bool live) {
    if (!w.controls.confirm_quit || !(live || w.watcher != nullptr)) {
        if (w.watcher != nullptr) {
            w.controls.quit = true;
            return true;
        }
        return false;
    }
    leaving_pressed(w, Leaving::Quit);
    return true;
}

}  // namespace

void actions_open(Window& w, const WindowConfig& config) {
    w.controls = Controls{};
    w.controls.bindings = config.bindings;
    w.controls.pause_on_focus_loss = config.pause_on_focus_loss;
    w.controls.confirm_quit = config.confirm_quit;
    w.controls.best_run = config.best_run;
    w.controls.save_dir = config.save_dir;
    w.controls.named_pictures = config.named_pictures;
    w.controls.config_file = config.config_file;
    practice_open(w, config.save_dir);
}

bool action_key_down(Window& w, SDL_Keycode code, uint16_t modifiers, bool live) {
    if (w.page.showing) {
        show_page_notice(w, controls_page_key(w.page, code));
        redraw_window(w);
        return true;
    }
    if (w.controls.help_shown) {
        help_key(w, key_does(w.controls.bindings, code, Action::Controls));
        return true;
    }
    Action alt = Action::A;
    if ((modifiers & KMOD_ALT) != 0 && alt_action_for_keycode(code, &alt)) {
        do_action(w, alt);
        return true;
    }
    const bool start = (keys_for_keycode(w.controls.bindings, code) & platform::KEY_START) != 0;
    w.controls.pressed = key_name(code);
    w.controls.live = live;
    if (w.controls.question.asking(window_clock_ns())) {
        return answer(w, start || key_answers_question(code), key_does(w.controls.bindings, code, Action::WatchBest));
    }
    if (window_actions(w, [&](Action a) { return key_does(w.controls.bindings, code, a); })) {
        return true;
    }
    return start && start_key(w, live);
}

bool action_button_down(Window& w, SDL_GameControllerButton button, bool live) {
    if (w.page.showing) {
        show_page_notice(w, controls_page_button(w.page, button));
        redraw_window(w);
        return true;
    }
    if (w.controls.help_shown) {
        help_key(w, button_does(w.controls.bindings, button, Action::Controls));
        return true;
    }
    const bool start = (keys_for_button(w.controls.bindings, button) & platform::KEY_START) != 0;
    w.controls.pressed = button_name(button);
    w.controls.live = live;
    if (w.controls.question.asking(window_clock_ns())) {
        return answer(w, start, button_does(w.controls.bindings, button, Action::WatchBest));
    }
    if (window_actions(w, [&](Action a) { return button_does(w.controls.bindings, button, a); })) {
        return true;
    }
    return start && start_key(w, live);
}

void action_key_up(Window& w, SDL_Keycode code) {
    w.controls.fast = w.controls.fast && !key_does(w.controls.bindings, code, Action::FastForward);
    w.controls.slow = w.controls.slow && !key_does(w.controls.bindings, code, Action::SlowMotion);
    w.controls.rewinding = w.controls.rewinding && !key_does(w.controls.bindings, code, Action::Rewind);
}

void action_button_up(Window& w, SDL_GameControllerButton button) {
    w.controls.fast = w.controls.fast && !button_does(w.controls.bindings, button, Action::FastForward);
    w.controls.slow = w.controls.slow && !button_does(w.controls.bindings, button, Action::SlowMotion);
    w.controls.rewinding = w.controls.rewinding && !button_does(w.controls.bindings, button, Action::Rewind);
}

bool action_click(Window& w) {
    if (w.page.showing) {
        return true;
    }
    if (w.controls.help_shown) {
        help_key(w, false);
        return true;
    }
    if (w.controls.question.asking(window_clock_ns()) || w.controls.pause.paused()) {
        resume(w);
        return true;
    }
    return false;
}

void hold_for_focus(Window& w) {
    w.controls.fast = w.controls.slow = false;
    if (w.controls.pause_on_focus_loss && !w.controls.pause.paused()) {
        w.controls.pause.hold();
        redraw_window(w);
    }
}

void check_timers(Window& w) {
    if (w.controls.question.expired(window_clock_ns())) {
        w.controls.question.dismiss();
        w.controls.pause.hold();
        redraw_window(w);
    }
}

bool leaving_asked(const Window& w) { return w.controls.question.asking(window_clock_ns()); }

bool window_quit_asked(const Window& w) { return w.controls.quit; }

void ask_quit(Window& w) { w.controls.quit = true; }

bool watch_best_asked(const Window& w) { return w.controls.watch_best; }

bool take_watch_best(Window& w) {
    const bool asked = w.controls.watch_best;
    w.controls.watch_best = false;
    if (asked && w.controls.pause.paused()) {
        w.controls.pause.toggle();
    }
    release_live_input(w);
    return asked;
}

bool frame_may_run(Window& w) {
    if (w.controls.help_shown || w.page.showing || w.controls.question.asking(window_clock_ns())) {
        return false;
    }
    if (w.controls.pause.paused() && (w.controls.fast || w.controls.slow)) {
        return true;
    }
    return w.controls.pause.frame_may_run();
}

bool rewind_held(const Window& w) { return w.controls.rewinding; }

Speed held_speed(const Window& w) {
    return w.controls.fast ? Speed::Fast : w.controls.slow ? Speed::Slow : Speed::Normal;
}

}  // namespace host
