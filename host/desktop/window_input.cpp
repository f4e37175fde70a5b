/*
 * Turns keys, mouse, fingers and pads into the keys and the one stylus point the game reads each
 * frame. Key, mouse and finger events only update the latch and styluses in w.live as they arrive;
 * read_live_input gathers those, polls the pads at that moment and fills one HeldInput. A press is
 * filed in the latch under its source, a keycode or a negative number for a tap on the top screen,
 * and is released by the same source. input_open must come before the rest, as it resets w.live,
 * and input_close closes the pads gathered since.
 */
#include "host/desktop/window_input.h"

#include <ctime>
#include <utility>
#include <vector>

#include "host/common/input/key_latch.h"
#include "host/common/input/pad_map.h"
#include "host/common/input/pad_pointer.h"
#include "host/common/input/stylus.h"
#include "host/common/run/frame_pacer.h"
#include "host/desktop/key_map.h"
#include "host/desktop/window_cover.h"
#include "host/desktop/window_view.h"
#include "platform/input.h"

namespace host {

namespace {

// The mouse cursor hides after this long without motion.
constexpr int64_t cursor_idle_ns = 2000000000;

// The latch's sources for a press on the top screen, apart from every
// keycode (which are not negative).
constexpr int64_t mouse_on_top = -1;
constexpr int64_t finger_on_top = -2;

// The mouse and the first finger alike: a stylus each, driven at an output
// pixel; or A, from a press on the top screen to its release.
void on_pointer(Window& w, Stylus* stylus, PointerStep step, double x, double y) {
    const Placement at = current_placement(w, view_output_size(w));
    const Rect& bottom = at.bottom;
    // The two are told apart by address, so the caller must pass one of the styluses inside
    // w.live, not a copy.
    const bool mouse = stylus == &w.live.mouse;
    bool& tapping = mouse ? w.live.mouse_tapping : w.live.finger_tapping;
    const int64_t source = mouse ? mouse_on_top : finger_on_top;
    // The far edges are left out, so screens that touch do not share a pixel: a top screen at y 0
    // and 192 high takes y 191.5 but not 192.
    if (step == PointerStep::Press && x >= at.top.x && x < at.top.x + at.top.w && y >= at.top.y &&
        y < at.top.y + at.top.h) {
        tapping = true;
        w.live.keyboard.press(source, platform::KEY_A);
        return;
    }
    // A tap begun on the top screen keeps its moves until the release, so sliding down onto the
    // bottom screen holds A and does not put the stylus down.
    if (tapping) {
        if (step == PointerStep::Release) {
            tapping = false;
            w.live.keyboard.release(source);
        }
        return;
    }
    switch (step) {
        case PointerStep::Press: stylus->press(bottom, x, y); break;
        case PointerStep::Move: stylus->move(bottom, x, y); break;
        case PointerStep::Release: stylus->release(); break;
    }
}

// The pads' keys, START aside where it asks first (it comes as a button
// event to the window's actions then); the pad pointer takes the right
// stick and trigger while it is on.
uint32_t pad_keys(Window& w) {
    uint32_t keys = 0;
    std::vector<PadAxes> axes;
    for (SDL_GameController* pad : w.live.pads) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) {
            const auto button = static_cast<SDL_GameControllerButton>(b);
            if (SDL_GameControllerGetButton(pad, button)) {
                keys |= keys_for_button(w.controls.bindings, button);
            }
        }
        axes.push_back({SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                        SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY),
                        SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX),
                        SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY),
                        SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT),
                        SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)});
    }
    // This has to run before read_live_input reads the pointer's point, so that the frame gets the
    // result of this step.
    for (const PadAxes& game : w.live.pointer.step(axes)) {
        keys |= keys_for_axes(game);
    }
    // START is masked from the whole result, whichever button it is bound to; start_next_frame is
    // what brings it back.
    return w.live.confirm_quit ? keys & ~platform::KEY_START : keys;
}

}  // namespace

void input_key_down(Window& w, SDL_Keycode code) {
    // The binding is looked up at the press and filed under the keycode, so the release needs no
    // lookup and still works if the key was bound anew while down.
    w.live.keyboard.press(code, keys_for_keycode(w.controls.bindings, code));
}

void input_key_up(Window& w, SDL_Keycode code) { w.live.keyboard.release(code); }

void input_mouse(Window& w, PointerStep step, int wx, int wy) {
    double x = 0, y = 0;
    to_output(w, wx + 0.5, wy + 0.5, &x, &y);
    on_pointer(w, &w.live.mouse, step, x, y);
}

// The first finger down is the stylus until it is lifted.
void input_finger(Window& w, PointerStep step, const SDL_TouchFingerEvent& finger) {
    // With finger 4 down, the press, moves and release of finger 7 are all dropped. Finger 7 does
    // not take over when 4 lifts either, since only a new press sets finger_id.
    if (step == PointerStep::Press) {
        if (w.live.finger_down) {
            return;
        }
        w.live.finger_down = true;
        w.live.finger_id = finger.fingerId;
    } else if (!w.live.finger_down || finger.fingerId != w.live.finger_id) {
        return;
    }
    if (step == PointerStep::Release) {
        w.live.finger_down = false;
    }
    // SDL gives a finger's place as a fraction of the window, so the output size alone scales it:
    // 0.5 across an output 800 wide is 400.
    const Size out = view_output_size(w);
    on_pointer(w, &w.live.finger, step, finger.x * out.w, finger.y * out.h);
}

// A move and not a release, because the button may still be down: a tap begun on the top screen
// goes on holding A.
void input_mouse_left(Window& w) { on_pointer(w, &w.live.mouse, PointerStep::Move, -1, -1); }

void input_mouse_moved(Window& w) {
    w.live.last_motion_ns = window_clock_ns();
    if (w.live.cursor_hidden) {
        SDL_ShowCursor(SDL_ENABLE);
        w.live.cursor_hidden = false;
    }
}

void input_focus(Window& w, bool focused) { w.live.focused = focused; }

void input_pad_added(Window& w, int device_index) {
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    // A pad that does not open is left out. One that does belongs to w.live.pads until
    // input_pad_removed or input_close closes it.
    if (pad != nullptr) {
        w.live.pads.push_back(pad);
    }
}

void input_pad_removed(Window& w, SDL_JoystickID id) {
    // SDL names an added pad by device index but a removed one by instance id, so the open pads
    // are searched for the id.
    for (size_t i = 0; i < w.live.pads.size(); i++) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(w.live.pads[i])) == id) {
            SDL_GameControllerClose(w.live.pads[i]);
            w.live.pads.erase(w.live.pads.begin() + static_cast<long>(i));
            return;
        }
    }
}

void input_open(Window& w, const WindowConfig& config) {
    // This forgets any pad pointers without closing them, so input_close must have run if the
    // window was open before.
    w.live = Live{};
    w.live.confirm_quit = config.confirm_quit;
    w.live.last_motion_ns = window_clock_ns();
}

void input_close(Window& w) {
    for (SDL_GameController* pad : w.live.pads) {
        SDL_GameControllerClose(pad);
    }
    // The cursor's visibility is SDL's own state and would outlast the reset of w.live.
    if (w.live.cursor_hidden) SDL_ShowCursor(SDL_ENABLE);
    w.live = Live{};
}

void release_live_input(Window& w) {
    w.live.keyboard.release_all();
    lift_styluses(w);
}

void lift_styluses(Window& w) {
    w.live.mouse_to_watcher = false;
    w.live.mouse.lift();
    w.live.finger.lift();
    // Other keys stay held when only the screens moved; just the A of a tap goes.
    w.live.keyboard.release(mouse_on_top);
    w.live.keyboard.release(finger_on_top);
    w.live.mouse_tapping = w.live.finger_tapping = false;
    // A finger still on the glass is ignored from here until a new press.
    w.live.finger_down = false;
    w.live.pointer.lift();
}

void toggle_pad_pointer(Window& w) {
    w.live.pointer.toggle();
    redraw_window(w);
}

void hide_idle_cursor(Window& w) {
    if (!w.live.cursor_hidden && window_clock_ns() - w.live.last_motion_ns > cursor_idle_ns) {
        SDL_ShowCursor(SDL_DISABLE);
        w.live.cursor_hidden = true;
    }
}

void start_next_frame(Window& w) { w.live.quitting_start = true; }

void read_live_input(Window& w, HeldInput* out) {
    // A forced frame returns before the latch, pads or styluses are read, and leaves
    // quitting_start set for the next live frame.
    if (w.live.forced) {
        w.live.forced = false;
        *out = w.live.last;
        return;
    }
    out->keys = w.live.keyboard.read() | (w.live.focused ? pad_keys(w) : 0);
    // Reading the flag also clears it, so START lasts one frame. It is added after pad_keys has
    // masked its own START, which would otherwise remove it.
    if (std::exchange(w.live.quitting_start, false)) {
        out->keys |= platform::KEY_START;
    }
    uint16_t x[3] = {}, y[3] = {};
    // All three are read every frame, even when the first already touches.
    const bool touched[3] = {w.live.mouse.read(&x[0], &y[0]), w.live.finger.read(&x[1], &y[1]),
                             w.live.pointer.read(&x[2], &y[2])};
    out->touched = false;
    // The first that touches wins, in the order mouse, finger, pad pointer: {false, true, true}
    // stops at 1 with the finger's point.
    for (int i = 0; i < 3 && !out->touched; i++) {
        out->touched = touched[i];
        out->px = x[i];
        out->py = y[i];
    }
    // Without a touch the loop leaves the last point it read, so it is zeroed to make untouched
    // frames alike.
    if (!out->touched) {
        out->px = out->py = 0;
    }
    w.live.last = *out;
}

uint64_t live_clock_ms(Window& w) {
    // The clock has its own flag because it is read by a separate call: each of the two calls uses
    // up its own half of force_next_input, in either order.
    if (w.live.clock_forced) {
        w.live.clock_forced = false;
        return w.live.last_clock;
    }
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
    w.live.last_clock = static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
    return w.live.last_clock;
}

void force_next_input(Window& w, const HeldInput& held, uint64_t clock_ms) {
    w.live.last = held;
    w.live.last_clock = clock_ms;
    w.live.forced = w.live.clock_forced = true;
}

}  // namespace host
