/*
 * Takes SDL's events off the queue and offers each to the parts in turn, so that a key or click
 * one of them claims goes no further. Both entry points pass events through handle and then end
 * alike: a vanished X11 window asks to quit, and the timers are checked even when no event came. A
 * left press the viewer claims is remembered in w.live.mouse_to_watcher, which decides where the
 * moves and the release after it go.
 */
#include "host/desktop/window_events.h"

#include "host/desktop/window_actions.h"
#include "host/desktop/window_input.h"
#include "host/desktop/window_sizing.h"
#include "host/desktop/window_view.h"
#include "host/desktop/x11_watch.h"

namespace host {

namespace {

void on_key_down(Window& w, const SDL_KeyboardEvent& key) {
    if (key.repeat) {
        return;  // the latch holds the key already
    }
    const SDL_Keycode code = key.keysym.sym;
    // While the question before leaving shows, the viewer is passed over and the key goes to
    // action_key_down.
    if (w.watcher != nullptr && !leaving_asked(w) && w.watcher->key(code)) {
        return;
    }
    // With a viewer set, a key the actions leave alone is dropped here and does not reach the
    // latch.
    if (!action_key_down(w, code, key.keysym.mod, w.live.read) && w.watcher == nullptr) {
        input_key_down(w, code);
    }
}

void on_key_up(Window& w, const SDL_KeyboardEvent& key) {
    // Both hear of every release, whoever took the press: a key pressed for the game may be let go
    // when something else has the keys, and would otherwise stay held.
    action_key_up(w, key.keysym.sym);
    input_key_up(w, key.keysym.sym);
}

// The viewer's share of the mouse: true when it took the event.
bool mouse_to_watcher(Window& w, PointerStep step, int wx, int wy) {
    // A release follows its press: the remembered claim answers it and is cleared, even if the
    // viewer has been unset since.
    if (step == PointerStep::Release) {
        const bool had = w.live.mouse_to_watcher;
        w.live.mouse_to_watcher = false;
        return had;
    }
    if (w.watcher == nullptr || (step == PointerStep::Move && !w.live.mouse_to_watcher)) {
        return false;
    }
    double x = 0, y = 0;
    // The half gives the middle of the window pixel rather than its corner: window x 10 is passed
    // as 10.5.
    to_output(w, wx + 0.5, wy + 0.5, &x, &y);
    const bool taken = w.watcher->pointer(x, y, step == PointerStep::Press);
    if (step == PointerStep::Press) {
        w.live.mouse_to_watcher = taken;
    }
    // Once a drag is claimed, its moves stay from the game even where the viewer declines one.
    return taken || step == PointerStep::Move;
}

void on_window_event(Window& w, const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Keys let go while another window has the focus are not reported here, so everything
            // held is released now. This is apart from hold_for_focus, since input must be let go
            // whether or not the game pauses.
            input_focus(w, false);
            release_live_input(w);
            hold_for_focus(w);
            break;
        case SDL_WINDOWEVENT_MINIMIZED: hold_for_focus(w); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: input_focus(w, true); break;
        case SDL_WINDOWEVENT_LEAVE: input_mouse_left(w); break;
        // SDL sends this only for a size set from outside, by the player or the window manager;
        // SIZE_CHANGED below comes for changes the program makes too. on_resized therefore hears
        // only of the former.
        case SDL_WINDOWEVENT_RESIZED:
            on_resized(w, event.data1, event.data2);
            redraw_window(w);
            break;
        case SDL_WINDOWEVENT_MOVED: on_moved(w, event.data1, event.data2); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            view_resized(w);
            redraw_window(w);
            break;
        default: break;
    }
}

void handle(Window& w, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: ask_quit(w); break;
        case SDL_SYSWMEVENT:
            if (x11_destroyed(event)) ask_quit(w);
            break;
        case SDL_WINDOWEVENT: on_window_event(w, event.window); break;
        case SDL_KEYDOWN: on_key_down(w, event.key); break;
        case SDL_KEYUP: on_key_up(w, event.key); break;
        case SDL_CONTROLLERBUTTONDOWN:
            action_button_down(w, static_cast<SDL_GameControllerButton>(event.cbutton.button), w.live.read);
            break;
        case SDL_CONTROLLERBUTTONUP:
            action_button_up(w, static_cast<SDL_GameControllerButton>(event.cbutton.button));
            break;
        // Mouse events that SDL makes up from touches are taken as touches.
        case SDL_MOUSEBUTTONDOWN:
            // A click that resumes or closes something goes no further.
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT &&
                mouse_to_watcher(w, PointerStep::Press, event.button.x, event.button.y)) {
                break;
            }
            // Any mouse button may resume the game or close a page, so action_click is asked
            // before the button is tested; only the left one then drives the stylus.
            if (event.button.which != SDL_TOUCH_MOUSEID && !action_click(w) && event.button.button == SDL_BUTTON_LEFT) {
                input_mouse(w, PointerStep::Press, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            input_mouse_moved(w);
            if (event.motion.which != SDL_TOUCH_MOUSEID &&
                !mouse_to_watcher(w, PointerStep::Move, event.motion.x, event.motion.y)) {
                input_mouse(w, PointerStep::Move, event.motion.x, event.motion.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // The button is tested first because asking mouse_to_watcher about a release clears
            // the claim: a right button let go during a left drag must leave it set.
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID &&
                !mouse_to_watcher(w, PointerStep::Release, event.button.x, event.button.y)) {
                input_mouse(w, PointerStep::Release, event.button.x, event.button.y);
            }
            break;
        case SDL_FINGERDOWN: input_finger(w, PointerStep::Press, event.tfinger); break;
        case SDL_FINGERMOTION: input_finger(w, PointerStep::Move, event.tfinger); break;
        case SDL_FINGERUP: input_finger(w, PointerStep::Release, event.tfinger); break;
        case SDL_CONTROLLERDEVICEADDED: input_pad_added(w, event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: input_pad_removed(w, event.cdevice.which); break;
        default: break;
    }
}

}  // namespace

void handle_pending_events(Window& w) {
    SDL_Event event;
    // Events still queued when the display went away are about a window
    // that is no more.
    while (SDL_PollEvent(&event) && !x11_display_lost()) {
        handle(w, event);
    }
    // Asked outside the loop, since the window can be gone with no event left to handle.
    if (x11_window_gone()) ask_quit(w);
    check_timers(w);
}

void wait_for_event(Window& w, int timeout_ms) {
    SDL_Event event;
    // Handles one event at most. On a timeout only the two checks below run, which is how a
    // question can expire without any input.
    if (SDL_WaitEventTimeout(&event, timeout_ms) && !x11_display_lost()) {
        handle(w, event);
    }
    if (x11_window_gone()) ask_quit(w);
    check_timers(w);
}

}  // namespace host
