#include "host/desktop/window_input.h"

#include "host/common/frame_pacer.h"
#include "host/common/key_latch.h"
#include "host/common/pad_map.h"
#include "host/common/pause.h"
#include "host/common/stylus.h"
#include "host/desktop/help_text.h"
#include "host/desktop/key_map.h"
#include "host/desktop/screenshot.h"
#include "host/desktop/window_sizing.h"
#include "host/desktop/window_view.h"
#include "host/desktop/x11_watch.h"

namespace host {

namespace {

// The mouse cursor hides after this long without motion.
constexpr int64_t cursor_idle_ns = 2000000000;

// What the player's controls set for the run as a whole.
struct Controls {
    Bindings bindings;
    bool pause_on_focus_loss = true;
    std::string save_dir;        // for the help
    std::string named_pictures;  // what user-dirs.dirs names, read at start-up
    bool quit = false;
    bool focused = true;
    Pause pause;
    bool help_shown = false;  // the game is held while it shows
    bool fast = false;        // the fast-forward key is held
    int64_t last_motion_ns = 0;
    bool cursor_hidden = false;
};

// What reaches the game: the keys, the stylus and the pads.
struct Live {
    KeyLatch keyboard;
    Stylus mouse;
    Stylus finger;
    SDL_FingerID finger_id = 0;
    bool finger_down = false;
    std::vector<SDL_GameController*> pads;
};

Controls controls;
Live live;

void release_everything() {
    live.keyboard.release_all();
    live.mouse.lift();
    live.finger.lift();
    live.finger_down = false;
    controls.fast = false;
}

// Pausing and resuming let go of everything held, so that nothing held
// across the pause, and not the key that resumes, reaches the game.
void toggle_pause() {
    controls.pause.toggle();
    release_everything();
    redraw_window();
}

void hold_for_focus() {
    if (controls.pause_on_focus_loss && !controls.pause.paused()) {
        controls.pause.hold();
        redraw_window();
    }
}

void do_action(Action action) {
    const uint8_t *top = nullptr, *bottom = nullptr;
    switch (action) {
        case Action::Pause: toggle_pause(); break;
        case Action::Help:
            controls.help_shown = true;
            release_everything();
            redraw_window();
            break;
        case Action::Layout:
            change_layout();
            live.mouse.lift();
            live.finger.lift();
            break;
        case Action::Fullscreen: toggle_fullscreen(); break;
        case Action::Screenshot:
            if (view_frame(&top, &bottom)) {
                save_screenshot(current_layout(), top, bottom, screenshot_directory(controls.named_pictures));
            }
            break;
        case Action::FrameAdvance: controls.pause.step(); break;
        case Action::FastForward: controls.fast = true; break;
        default: break;
    }
}

// The window's actions a key or button is bound to, done; false when it is
// bound to none (it is then a handheld key, or nothing).
template <typename Does>
bool window_actions(Does does) {
    bool any = false;
    for (Action action : {Action::Pause, Action::Help, Action::Layout, Action::Fullscreen, Action::Screenshot,
                          Action::FrameAdvance, Action::FastForward}) {
        if (does(action)) {
            do_action(action);
            any = true;
        }
    }
    return any;
}

void close_help() {
    controls.help_shown = false;
    release_everything();
    redraw_window();
}

void on_key_down(const SDL_KeyboardEvent& key) {
    const SDL_Keycode code = key.keysym.sym;
    if (key.repeat) {
        return;  // the latch holds the key already
    }
    if (controls.help_shown) {
        close_help();  // any key, and it goes no further
        return;
    }
    if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
        toggle_fullscreen();
        return;
    }
    if (window_actions([&](Action a) { return key_does(controls.bindings, code, a); })) {
        return;
    }
    live.keyboard.press(code, keys_for_keycode(controls.bindings, code));
}

void on_key_up(const SDL_KeyboardEvent& key) {
    if (key_does(controls.bindings, key.keysym.sym, Action::FastForward)) {
        controls.fast = false;
    }
    live.keyboard.release(key.keysym.sym);
}

void on_button_down(const SDL_ControllerButtonEvent& event) {
    const auto button = static_cast<SDL_GameControllerButton>(event.button);
    if (controls.help_shown) {
        close_help();
        return;
    }
    window_actions([&](Action a) { return button_does(controls.bindings, button, a); });
}

void on_button_up(const SDL_ControllerButtonEvent& event) {
    if (button_does(controls.bindings, static_cast<SDL_GameControllerButton>(event.button), Action::FastForward)) {
        controls.fast = false;
    }
}

enum class PointerStep { Press, Move, Release };

// The mouse and the first finger alike: a stylus each, driven at an output
// pixel.
void on_pointer(Stylus* stylus, PointerStep step, double x, double y) {
    const Rect bottom = current_placement(view_output_size()).bottom;
    switch (step) {
        case PointerStep::Press: stylus->press(bottom, x, y); break;
        case PointerStep::Move: stylus->move(bottom, x, y); break;
        case PointerStep::Release: stylus->release(); break;
    }
}

void on_mouse(PointerStep step, int wx, int wy) {
    double x = 0, y = 0;
    to_output(wx + 0.5, wy + 0.5, &x, &y);
    on_pointer(&live.mouse, step, x, y);
}

// The first finger down is the stylus until it is lifted.
void on_finger(PointerStep step, const SDL_TouchFingerEvent& finger) {
    if (step == PointerStep::Press) {
        if (live.finger_down) {
            return;
        }
        live.finger_down = true;
        live.finger_id = finger.fingerId;
    } else if (!live.finger_down || finger.fingerId != live.finger_id) {
        return;
    }
    if (step == PointerStep::Release) {
        live.finger_down = false;
    }
    const Size out = view_output_size();
    on_pointer(&live.finger, step, finger.x * out.w, finger.y * out.h);
}

void on_mouse_motion() {
    controls.last_motion_ns = monotonic_ns();
    if (controls.cursor_hidden) {
        SDL_ShowCursor(SDL_ENABLE);
        controls.cursor_hidden = false;
    }
}

void on_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            controls.focused = false;
            release_everything();
            hold_for_focus();
            break;
        case SDL_WINDOWEVENT_MINIMIZED: hold_for_focus(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: controls.focused = true; break;
        case SDL_WINDOWEVENT_LEAVE:
            // Off the window is off the bottom screen.
            on_pointer(&live.mouse, PointerStep::Move, -1, -1);
            break;
        case SDL_WINDOWEVENT_RESIZED:
            on_resized(event.data1, event.data2);
            redraw_window();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            view_resized();
            redraw_window();
            break;
        default: break;
    }
}

void on_pad_added(int device_index) {
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (pad != nullptr) {
        live.pads.push_back(pad);
    }
}

void on_pad_removed(SDL_JoystickID id) {
    for (size_t i = 0; i < live.pads.size(); i++) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(live.pads[i])) == id) {
            SDL_GameControllerClose(live.pads[i]);
            live.pads.erase(live.pads.begin() + static_cast<long>(i));
            return;
        }
    }
}

void handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: controls.quit = true; break;
        case SDL_SYSWMEVENT: controls.quit = controls.quit || x11_destroyed(event); break;
        case SDL_WINDOWEVENT: on_window_event(event.window); break;
        case SDL_KEYDOWN: on_key_down(event.key); break;
        case SDL_KEYUP: on_key_up(event.key); break;
        case SDL_CONTROLLERBUTTONDOWN: on_button_down(event.cbutton); break;
        case SDL_CONTROLLERBUTTONUP: on_button_up(event.cbutton); break;
        // Mouse events that SDL makes up from touches are taken as touches.
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                on_mouse(PointerStep::Press, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            on_mouse_motion();
            if (event.motion.which != SDL_TOUCH_MOUSEID) {
                on_mouse(PointerStep::Move, event.motion.x, event.motion.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                on_mouse(PointerStep::Release, event.button.x, event.button.y);
            }
            break;
        case SDL_FINGERDOWN: on_finger(PointerStep::Press, event.tfinger); break;
        case SDL_FINGERMOTION: on_finger(PointerStep::Move, event.tfinger); break;
        case SDL_FINGERUP: on_finger(PointerStep::Release, event.tfinger); break;
        case SDL_CONTROLLERDEVICEADDED: on_pad_added(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: on_pad_removed(event.cdevice.which); break;
        default: break;
    }
}

uint32_t pad_keys() {
    uint32_t keys = 0;
    for (SDL_GameController* pad : live.pads) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) {
            const auto button = static_cast<SDL_GameControllerButton>(b);
            if (SDL_GameControllerGetButton(pad, button)) {
                keys |= keys_for_button(controls.bindings, button);
            }
        }
        keys |= keys_for_axes({SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                               SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY),
                               SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX),
                               SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY),
                               SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT),
                               SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)});
    }
    return keys;
}

}  // namespace

void input_open(const WindowConfig& config) {
    controls = Controls{};
    controls.bindings = config.bindings;
    controls.pause_on_focus_loss = config.pause_on_focus_loss;
    controls.save_dir = config.save_dir;
    controls.named_pictures = config.named_pictures;
    controls.last_motion_ns = monotonic_ns();
    live = Live{};
}

void input_close() {
    for (SDL_GameController* pad : live.pads) {
        SDL_GameControllerClose(pad);
    }
    if (controls.cursor_hidden) SDL_ShowCursor(SDL_ENABLE);
    live = Live{};
    controls = Controls{};
}

void handle_pending_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event);
    }
    controls.quit = controls.quit || x11_window_gone();
}

void wait_for_event(int timeout_ms) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms)) {
        handle(event);
    }
    controls.quit = controls.quit || x11_window_gone();
}

bool window_quit_asked() { return controls.quit; }

bool frame_may_run() { return !controls.help_shown && controls.pause.frame_may_run(); }

bool game_paused() { return controls.pause.paused(); }

bool fast_forward_held() { return controls.fast; }

void hide_idle_cursor() {
    if (!controls.cursor_hidden && monotonic_ns() - controls.last_motion_ns > cursor_idle_ns) {
        SDL_ShowCursor(SDL_DISABLE);
        controls.cursor_hidden = true;
    }
}

void read_live_input(HeldInput* out) {
    // Events that came during the frame's wait count for this frame.
    handle_pending_events();
    out->keys = live.keyboard.read() | (controls.focused ? pad_keys() : 0);
    uint16_t mouse_x = 0, mouse_y = 0, finger_x = 0, finger_y = 0;
    const bool by_mouse = live.mouse.read(&mouse_x, &mouse_y);
    const bool by_finger = live.finger.read(&finger_x, &finger_y);
    out->touched = by_mouse || by_finger;
    out->px = by_mouse ? mouse_x : finger_x;
    out->py = by_mouse ? mouse_y : finger_y;
}

bool window_dimmed() { return controls.help_shown || controls.pause.paused(); }

std::vector<std::string> centre_lines() {
    if (controls.help_shown) {
        return help_lines(controls.bindings, controls.save_dir, screenshot_directory(controls.named_pictures));
    }
    if (controls.pause.paused()) {
        return pause_lines(controls.bindings);
    }
    return {};
}

}  // namespace host
