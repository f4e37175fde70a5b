#include "host/desktop/window_input.h"

#include <ctime>
#include <vector>

#include "host/common/run/frame_pacer.h"
#include "host/common/input/key_latch.h"
#include "host/common/input/pad_map.h"
#include "host/common/input/pad_pointer.h"
#include "host/common/input/stylus.h"
#include "host/desktop/key_map.h"
#include "host/desktop/window_actions.h"
#include "host/desktop/window_sizing.h"
#include "host/desktop/window_view.h"
#include "host/desktop/x11_watch.h"
#include "platform/input.h"

namespace host {

namespace {

// The mouse cursor hides after this long without motion.
constexpr int64_t cursor_idle_ns = 2000000000;

// The latch's sources for a press on the top screen, apart from every
// keycode (which are not negative).
constexpr int64_t mouse_on_top = -1;
constexpr int64_t finger_on_top = -2;

// What reaches the game: the keys, the stylus and the pads; and the
// window's own state of them.
struct Live {
    KeyLatch keyboard;
    Stylus mouse;
    Stylus finger;
    // A press that began on the top screen holds A until it is let go, as
    // a tap there does in the page; it is no stylus meanwhile.
    bool mouse_tapping = false;
    bool finger_tapping = false;
    // The viewer took the press of the left mouse button: it has its drags.
    bool mouse_to_watcher = false;
    SDL_FingerID finger_id = 0;
    bool finger_down = false;
    std::vector<SDL_GameController*> pads;
    PadPointer pointer;
    bool focused = true;
    // The game reads this input: no replay feeds it (any more).
    bool read = false;
    HeldInput last{};
    uint64_t last_clock = 0;
    bool forced = false;
    bool clock_forced = false;
    bool confirm_quit = true;
    int64_t last_motion_ns = 0;
    bool cursor_hidden = false;
};

const WindowWatcher* watcher = nullptr;

Live live;

void on_key_down(const SDL_KeyboardEvent& key) {
    if (key.repeat) {
        return;  // the latch holds the key already
    }
    const SDL_Keycode code = key.keysym.sym;
    if (watcher != nullptr && !leaving_asked() && watcher->key(code)) {
        return;
    }
    if (!action_key_down(code, key.keysym.mod, live.read) && watcher == nullptr) {
        live.keyboard.press(code, keys_for_keycode(window_bindings(), code));
    }
}

void on_key_up(const SDL_KeyboardEvent& key) {
    action_key_up(key.keysym.sym);
    live.keyboard.release(key.keysym.sym);
}

enum class PointerStep { Press, Move, Release };

// The mouse and the first finger alike: a stylus each, driven at an output
// pixel; or A, from a press on the top screen to its release.
void on_pointer(Stylus* stylus, PointerStep step, double x, double y) {
    const Placement at = current_placement(view_output_size());
    const Rect& bottom = at.bottom;
    const bool mouse = stylus == &live.mouse;
    bool& tapping = mouse ? live.mouse_tapping : live.finger_tapping;
    const int64_t source = mouse ? mouse_on_top : finger_on_top;
    if (step == PointerStep::Press && x >= at.top.x && x < at.top.x + at.top.w && y >= at.top.y &&
        y < at.top.y + at.top.h) {
        tapping = true;
        live.keyboard.press(source, platform::KEY_A);
        return;
    }
    if (tapping) {
        if (step == PointerStep::Release) {
            tapping = false;
            live.keyboard.release(source);
        }
        return;
    }
    switch (step) {
        case PointerStep::Press: stylus->press(bottom, x, y); break;
        case PointerStep::Move: stylus->move(bottom, x, y); break;
        case PointerStep::Release: stylus->release(); break;
    }
}

// The viewer's share of the mouse: true when it took the event.
bool mouse_to_watcher(PointerStep step, int wx, int wy) {
    if (step == PointerStep::Release) {
        const bool had = live.mouse_to_watcher;
        live.mouse_to_watcher = false;
        return had;
    }
    if (watcher == nullptr || (step == PointerStep::Move && !live.mouse_to_watcher)) {
        return false;
    }
    double x = 0, y = 0;
    to_output(wx + 0.5, wy + 0.5, &x, &y);
    const bool taken = watcher->pointer(x, y, step == PointerStep::Press);
    if (step == PointerStep::Press) {
        live.mouse_to_watcher = taken;
    }
    return taken || step == PointerStep::Move;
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
    live.last_motion_ns = monotonic_ns();
    if (live.cursor_hidden) {
        SDL_ShowCursor(SDL_ENABLE);
        live.cursor_hidden = false;
    }
}

void on_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            live.focused = false;
            release_live_input();
            hold_for_focus();
            break;
        case SDL_WINDOWEVENT_MINIMIZED: hold_for_focus(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: live.focused = true; break;
        case SDL_WINDOWEVENT_LEAVE:
            // Off the window is off the bottom screen.
            on_pointer(&live.mouse, PointerStep::Move, -1, -1);
            break;
        case SDL_WINDOWEVENT_RESIZED:
            on_resized(event.data1, event.data2);
            redraw_window();
            break;
        case SDL_WINDOWEVENT_MOVED: on_moved(event.data1, event.data2); break;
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
        case SDL_QUIT: ask_quit(); break;
        case SDL_SYSWMEVENT:
            if (x11_destroyed(event)) ask_quit();
            break;
        case SDL_WINDOWEVENT: on_window_event(event.window); break;
        case SDL_KEYDOWN: on_key_down(event.key); break;
        case SDL_KEYUP: on_key_up(event.key); break;
        case SDL_CONTROLLERBUTTONDOWN:
            action_button_down(static_cast<SDL_GameControllerButton>(event.cbutton.button), live.read);
            break;
        case SDL_CONTROLLERBUTTONUP:
            action_button_up(static_cast<SDL_GameControllerButton>(event.cbutton.button));
            break;
        // Mouse events that SDL makes up from touches are taken as touches.
        case SDL_MOUSEBUTTONDOWN:
            // A click that resumes or closes something goes no further.
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT &&
                mouse_to_watcher(PointerStep::Press, event.button.x, event.button.y)) {
                break;
            }
            if (event.button.which != SDL_TOUCH_MOUSEID && !action_click() && event.button.button == SDL_BUTTON_LEFT) {
                on_mouse(PointerStep::Press, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            on_mouse_motion();
            if (event.motion.which != SDL_TOUCH_MOUSEID &&
                !mouse_to_watcher(PointerStep::Move, event.motion.x, event.motion.y)) {
                on_mouse(PointerStep::Move, event.motion.x, event.motion.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID &&
                !mouse_to_watcher(PointerStep::Release, event.button.x, event.button.y)) {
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

// The pads' keys, START aside where it asks first (it comes as a button
// event to the window's actions then); the pad pointer takes the right
// stick and trigger while it is on.
uint32_t pad_keys() {
    uint32_t keys = 0;
    std::vector<PadAxes> axes;
    for (SDL_GameController* pad : live.pads) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) {
            const auto button = static_cast<SDL_GameControllerButton>(b);
            if (SDL_GameControllerGetButton(pad, button)) {
                keys |= keys_for_button(window_bindings(), button);
            }
        }
        axes.push_back({SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                        SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY),
                        SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX),
                        SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY),
                        SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT),
                        SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)});
    }
    for (const PadAxes& game : live.pointer.step(axes)) {
        keys |= keys_for_axes(game);
    }
    return live.confirm_quit ? keys & ~platform::KEY_START : keys;
}

}  // namespace

void input_open(const WindowConfig& config) {
    actions_open(config);
    live = Live{};
    live.confirm_quit = config.confirm_quit;
    live.last_motion_ns = monotonic_ns();
}

void input_close() {
    for (SDL_GameController* pad : live.pads) {
        SDL_GameControllerClose(pad);
    }
    if (live.cursor_hidden) SDL_ShowCursor(SDL_ENABLE);
    live = Live{};
}

void release_live_input() {
    live.keyboard.release_all();
    lift_styluses();
}

void lift_styluses() {
    live.mouse_to_watcher = false;
    live.mouse.lift();
    live.finger.lift();
    live.keyboard.release(mouse_on_top);
    live.keyboard.release(finger_on_top);
    live.mouse_tapping = live.finger_tapping = false;
    live.finger_down = false;
    live.pointer.lift();
}

void toggle_pad_pointer() {
    live.pointer.toggle();
    redraw_window();
}

bool pad_pointer_at(uint16_t* px, uint16_t* py, bool* touching) {
    *touching = live.pointer.read(px, py);
    return live.pointer.on();
}

void handle_pending_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event);
    }
    if (x11_window_gone()) ask_quit();
    check_timers();
}

void wait_for_event(int timeout_ms) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms)) {
        handle(event);
    }
    if (x11_window_gone()) ask_quit();
    check_timers();
}

void hide_idle_cursor() {
    if (!live.cursor_hidden && monotonic_ns() - live.last_motion_ns > cursor_idle_ns) {
        SDL_ShowCursor(SDL_DISABLE);
        live.cursor_hidden = true;
    }
}

void read_live_input(HeldInput* out) {
    live.read = true;
    // Events that came during the frame's wait count for this frame.
    handle_pending_events();
    if (live.forced) {
        live.forced = false;
        *out = live.last;
        return;
    }
    out->keys = live.keyboard.read() | (live.focused ? pad_keys() : 0);
    if (take_quitting_start()) {
        out->keys |= platform::KEY_START;
    }
    uint16_t x[3] = {}, y[3] = {};
    const bool touched[3] = {live.mouse.read(&x[0], &y[0]), live.finger.read(&x[1], &y[1]),
                             live.pointer.read(&x[2], &y[2])};
    out->touched = false;
    for (int i = 0; i < 3 && !out->touched; i++) {
        out->touched = touched[i];
        out->px = x[i];
        out->py = y[i];
    }
    if (!out->touched) {
        out->px = out->py = 0;
    }
    live.last = *out;
}

uint64_t live_clock_ms() {
    if (live.clock_forced) {
        live.clock_forced = false;
        return live.last_clock;
    }
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    live.last_clock = static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
    return live.last_clock;
}

void force_next_input(const HeldInput& held, uint64_t clock_ms) {
    live.last = held;
    live.last_clock = clock_ms;
    live.forced = live.clock_forced = true;
}

const HeldInput& last_input() { return live.last; }

uint64_t last_clock_ms() { return live.last_clock; }

bool live_input_read() { return live.read; }

void set_window_watcher(const WindowWatcher* w) { watcher = w; }

bool window_watching() { return watcher != nullptr; }

std::vector<std::string> watcher_lines() { return watcher != nullptr ? watcher->lines() : std::vector<std::string>{}; }

}  // namespace host
