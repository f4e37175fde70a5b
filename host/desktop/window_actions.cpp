#include "host/desktop/window_actions.h"

#include <unistd.h>

#include "host/common/files/report.h"
#include "host/common/input/handheld_keys.h"
#include "host/common/input/pause.h"
#include "host/common/input/question.h"
#include "host/common/replay/share_link.h"
#include "host/common/run/frame_pacer.h"
#include "host/desktop/backend_sdl.h"
#include "host/desktop/controls_page.h"
#include "host/desktop/help_text.h"
#include "host/desktop/key_map.h"
#include "host/desktop/overlay.h"
#include "host/desktop/practice.h"
#include "host/desktop/screenshot.h"
#include "host/desktop/window_input.h"
#include "host/desktop/window_sizing.h"
#include "host/desktop/window_view.h"
#include "game/progress.h"
#include "platform/input.h"

namespace host {

namespace {

constexpr double notice_seconds = 4;

struct Controls {
    Bindings bindings;
    std::string pacing_reason;
    bool pause_on_focus_loss = true;
    bool confirm_quit = true;
    std::string save_dir;        // for the help
    std::string named_pictures;  // what user-dirs.dirs names, read at start-up
    std::string config_file;     // for the controls page
    bool quit = false;
    Pause pause;
    Question question;
    bool quitting_start = false;  // the START that answered it, for the next frame
    // The key or button being handled: its name, for the question, and
    // whether the game reads the player's input.
    std::string pressed;
    bool live = false;
    bool help_shown = false;
    int help_page = 0;
    bool fast = false;        // the fast-forward key is held
    bool slow = false;        // the slow-motion key is held
    bool rewinding = false;   // the rewind key is held
    std::string best_run;     // for the key that watches it; empty when none is kept
    bool watch_best = false;  // the player asked to watch the best run
};

Controls controls;
int64_t (*clock_ns)() = monotonic_ns;

// Pausing and resuming let go of everything held, so that nothing held
// across the pause, and not the key that resumes, reaches the game.
void toggle_pause() {
    controls.pause.toggle();
    release_live_input();
    redraw_window();
}

void resume() {
    if (controls.pause.paused()) {
        controls.pause.toggle();
    }
    controls.question.dismiss();
    release_live_input();
    redraw_window();
}

void show_help() {
    controls.help_shown = true;
    controls.help_page = 0;
    release_live_input();
    redraw_window();
}

std::vector<std::string> help_text(int columns) {
    return help_lines(controls.bindings, controls.save_dir, screenshot_directory(controls.named_pictures),
                      controls.pacing_reason, columns);
}

// Any key turns the help's page, and closes it after the last; the controls
// key goes to the controls page.
void help_key(bool to_controls) {
    const Size out = view_output_size();
    const TextRoom room = text_room(out.w, out.h);
    controls.help_page++;
    if (to_controls || controls.help_page >= page_count(help_text(room.columns), room.rows)) {
        controls.help_shown = false;
        if (to_controls) {
            controls_page_open(&controls.bindings, controls.config_file);
        }
    }
    release_live_input();
    redraw_window();
}

// START asks first, and W during a flight; the same press again is the
// answer. START's answer reaches the game, which ends on it; in the viewer
// it closes the window. W's ends the session for the viewer of the best run.
void leaving_pressed(Leaving what) {
    if (controls.question.press(what, controls.pressed, clock_ns())) {
        if (what == Leaving::WatchBest) {
            controls.watch_best = true;
        } else if (window_watching()) {
            controls.quit = true;
        } else {
            controls.quitting_start = true;
        }
        if (controls.pause.paused()) {
            controls.pause.toggle();
        }
    }
    release_live_input();
    redraw_window();
}

// The session ends, and the window goes on as the viewer of the best run;
// not while watching, and not before a run is kept.
void ask_to_watch_best() {
    if (window_watching()) {
        return;
    }
    if (controls.best_run.empty() || ::access(controls.best_run.c_str(), R_OK) != 0) {
        show_notice("No best run kept yet", notice_seconds);
        return;
    }
    // A flight is not left on one press, as START does not quit on one.
    if (controls.confirm_quit && controls.live && game::progress().in_flight) {
        leaving_pressed(Leaving::WatchBest);
        return;
    }
    controls.watch_best = true;
}

// The best run's share link on the clipboard, for the player to paste
// after the page's address.
void copy_best_link() {
    if (controls.best_run.empty() || ::access(controls.best_run.c_str(), R_OK) != 0) {
        show_notice("No best run kept yet", notice_seconds);
        return;
    }
    std::string link;
    Error error;
    if (!share_link_of_file(controls.best_run, &link, &error)) {
        report("the best run's link: " + error.message);
        show_notice("The best run's link could not be made", notice_seconds);
    } else if (SDL_SetClipboardText(link.c_str()) != 0) {
        report(std::string("the best run's link: the clipboard: ") + SDL_GetError());
        show_notice("The clipboard could not take the link", notice_seconds);
    } else {
        show_notice("The best run's link is on the clipboard", notice_seconds);
    }
}

void do_action(Action action) {
    const uint8_t *top = nullptr, *bottom = nullptr;
    switch (action) {
        case Action::Pause: toggle_pause(); break;
        case Action::Help: show_help(); break;
        case Action::Controls:
            controls_page_open(&controls.bindings, controls.config_file);
            release_live_input();
            redraw_window();
            break;
        case Action::Layout:
            change_layout();
            lift_styluses();
            break;
        case Action::Scaling:
            change_scaling();
            redraw_window();
            break;
        case Action::Fullscreen: toggle_fullscreen(); break;
        case Action::Screenshot:
            if (view_frame(&top, &bottom)) {
                save_screenshot(current_layout(), top, bottom, screenshot_directory(controls.named_pictures));
            }
            break;
        case Action::FrameAdvance: controls.pause.step(); break;
        case Action::FastForward: controls.fast = true; break;
        case Action::SlowMotion: controls.slow = true; break;
        case Action::Pointer: toggle_pad_pointer(); break;
        case Action::WatchBest: ask_to_watch_best(); break;
        case Action::CopyLink: copy_best_link(); break;
        case Action::SaveState:
            if (!window_watching()) ask_save_state();
            break;
        case Action::LoadState:
            if (!window_watching()) ask_load_state();
            break;
        case Action::Rewind: controls.rewinding = !window_watching(); break;
        case Action::LeavePractice: ask_leave_practice(); break;
        default: break;
    }
}

// The window's actions a key or button is bound to, done; false when it is
// bound to none (it is then a handheld key, or nothing).
template <typename Does>
bool window_actions(Does does) {
    bool any = false;
    for (int i = bindable_key_count; i < action_count; i++) {
        if (does(static_cast<Action>(i))) {
            do_action(static_cast<Action>(i));
            any = true;
        }
    }
    return any;
}

// While the question shows, the press that asked it (for START, Enter too,
// whatever START is on) answers and anything else resumes.
bool answer(bool start, bool watch_best) {
    const Leaving what = controls.question.what();
    if ((what == Leaving::Quit && start) || (what == Leaving::WatchBest && watch_best)) {
        leaving_pressed(what);
    } else {
        resume();
    }
    return true;
}

// START while the player plays or watches: asks, or with confirm_quit =
// no, quits the viewer at once (the game takes its START itself).
bool start_key(bool live) {
    if (!controls.confirm_quit || !(live || window_watching())) {
        if (window_watching()) {
            controls.quit = true;
            return true;
        }
        return false;
    }
    leaving_pressed(Leaving::Quit);
    return true;
}

}  // namespace

void actions_show_pacing(const std::string& reason) { controls.pacing_reason = reason; }

void actions_open(const WindowConfig& config) {
    controls = Controls{};
    controls.bindings = config.bindings;
    controls.pause_on_focus_loss = config.pause_on_focus_loss;
    controls.confirm_quit = config.confirm_quit;
    controls.best_run = config.best_run;
    controls.save_dir = config.save_dir;
    controls.named_pictures = config.named_pictures;
    controls.config_file = config.config_file;
    practice_open(config.save_dir);
}

const Bindings& window_bindings() { return controls.bindings; }

bool action_key_down(SDL_Keycode code, uint16_t modifiers, bool live) {
    if (controls_page_showing()) {
        controls_page_key(code);
        redraw_window();
        return true;
    }
    if (controls.help_shown) {
        help_key(key_does(controls.bindings, code, Action::Controls));
        return true;
    }
    const bool enter = code == SDLK_RETURN || code == SDLK_KP_ENTER;
    if (enter && (modifiers & KMOD_ALT)) {
        toggle_fullscreen();
        return true;
    }
    const bool start = (keys_for_keycode(controls.bindings, code) & platform::KEY_START) != 0;
    controls.pressed = key_name(code);
    controls.live = live;
    if (controls.question.asking(clock_ns())) {
        return answer(start || enter, key_does(controls.bindings, code, Action::WatchBest));
    }
    if (window_actions([&](Action a) { return key_does(controls.bindings, code, a); })) {
        return true;
    }
    return start && start_key(live);
}

bool action_button_down(SDL_GameControllerButton button, bool live) {
    if (controls_page_showing()) {
        controls_page_button(button);
        redraw_window();
        return true;
    }
    if (controls.help_shown) {
        help_key(button_does(controls.bindings, button, Action::Controls));
        return true;
    }
    const bool start = (keys_for_button(controls.bindings, button) & platform::KEY_START) != 0;
    controls.pressed = button_name(button);
    controls.live = live;
    if (controls.question.asking(clock_ns())) {
        return answer(start, button_does(controls.bindings, button, Action::WatchBest));
    }
    if (window_actions([&](Action a) { return button_does(controls.bindings, button, a); })) {
        return true;
    }
    return start && start_key(live);
}

void action_key_up(SDL_Keycode code) {
    controls.fast = controls.fast && !key_does(controls.bindings, code, Action::FastForward);
    controls.slow = controls.slow && !key_does(controls.bindings, code, Action::SlowMotion);
    controls.rewinding = controls.rewinding && !key_does(controls.bindings, code, Action::Rewind);
}

void action_button_up(SDL_GameControllerButton button) {
    controls.fast = controls.fast && !button_does(controls.bindings, button, Action::FastForward);
    controls.slow = controls.slow && !button_does(controls.bindings, button, Action::SlowMotion);
    controls.rewinding = controls.rewinding && !button_does(controls.bindings, button, Action::Rewind);
}

bool action_click() {
    if (controls_page_showing()) {
        return true;
    }
    if (controls.help_shown) {
        help_key(false);
        return true;
    }
    if (controls.question.asking(clock_ns()) || controls.pause.paused()) {
        resume();
        return true;
    }
    return false;
}

void hold_for_focus() {
    controls.fast = controls.slow = false;
    if (controls.pause_on_focus_loss && !controls.pause.paused()) {
        controls.pause.hold();
        redraw_window();
    }
}

void check_timers() {
    if (controls.question.expired(clock_ns())) {
        controls.question.dismiss();
        controls.pause.hold();
        redraw_window();
    }
}

bool leaving_asked() { return controls.question.asking(clock_ns()); }

bool window_quit_asked() { return controls.quit; }

void ask_quit() { controls.quit = true; }

bool watch_best_asked() { return controls.watch_best; }

bool take_watch_best() {
    const bool asked = controls.watch_best;
    controls.watch_best = false;
    if (asked && controls.pause.paused()) {
        controls.pause.toggle();
    }
    release_live_input();
    return asked;
}

bool frame_may_run() {
    if (controls.help_shown || controls_page_showing() || controls.question.asking(clock_ns())) {
        return false;
    }
    if (controls.pause.paused() && (controls.fast || controls.slow)) {
        return true;
    }
    return controls.pause.frame_may_run();
}

bool rewind_held() { return controls.rewinding; }

Speed held_speed() { return controls.fast ? Speed::Fast : controls.slow ? Speed::Slow : Speed::Normal; }

void set_actions_clock(int64_t (*now_ns)()) { clock_ns = now_ns; }

bool take_quitting_start() {
    const bool start = controls.quitting_start;
    controls.quitting_start = false;
    return start;
}

bool window_dimmed() {
    return controls.help_shown || controls_page_showing() || controls.pause.paused() ||
           controls.question.asking(clock_ns());
}

bool centre_is_box() { return !controls_page_showing() && !controls.help_shown; }

std::vector<std::string> centre_lines(int columns, int rows) {
    if (controls_page_showing()) {
        return controls_page_lines(columns, rows);
    }
    if (controls.help_shown) {
        const std::vector<std::string> help = help_text(columns);
        const std::string controls_key = key_names(controls.bindings, Action::Controls);
        const auto fitted = [columns](const std::string& line) { return line.substr(0, columns); };
        return text_page(help, rows, controls.help_page, fitted("Any key: more; " + controls_key + ": controls"),
                         fitted("Any key closes the help; " + controls_key + ": controls"));
    }
    if (controls.question.asking(clock_ns())) {
        return question_lines(controls.question.text(), columns);
    }
    if (controls.pause.paused()) {
        return pause_lines(controls.bindings, columns);
    }
    return {};
}

}  // namespace host
