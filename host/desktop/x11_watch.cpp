#include "host/desktop/x11_watch.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "host/common/files/report.h"

namespace host {

namespace {

XErrorHandler xlib_handler = nullptr;
XIOErrorHandler xlib_io_handler = nullptr;
bool taking_errors = false;
bool watching = false;
Display* display = nullptr;
Window watched = 0;
bool gone = false;
bool lost = false;
bool kept = false;  // the watched connection's break goes to the loop

// Errors about the watched window, and every error once it is gone (its
// drawing surfaces go with it), only mark it gone; others go to Xlib.
int on_x_error(Display* on, XErrorEvent* error) {
    if (gone || error->resourceid == watched) {
        gone = true;
        return 0;
    }
    return xlib_handler != nullptr ? xlib_handler(on, error) : 0;
}

// The connection broke: the X server ended or was killed. Xlib's own
// handlers say so and exit, from deep inside Xlib, past the recording, the
// frame log and the saves. On the window's connection both only mark the
// window gone and return: every later request on it is then refused at
// once, and the loop ends the game as for a closed window, touching
// nothing of the window any more (SDL would trip over what Xlib then
// leaves unmade). Before the window can be drawn on (as it opens), and on
// SDL's other connection (closed by SDL_Quit, which is not called then),
// which sees the break only if it is written to meanwhile, Xlib still
// exits: the reason is said, and the program's threads end soundly.
void on_io_exit(Display* /*on*/, void* /*data*/) {}

int on_io_error(Display* on) {
    lost = true;
    gone = true;
    if (on != display || !kept) {
        report("the display went away");
    }
    return 0;
}

}  // namespace

void take_x11_errors() {
    lost = false;
    if (!taking_errors) {
        xlib_handler = XSetErrorHandler(on_x_error);
        xlib_io_handler = XSetIOErrorHandler(on_io_error);
        taking_errors = true;
    }
}

void watch_x11_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    display = info.info.x11.display;
    if (info.info.x11.window != watched) {
        watched = info.info.x11.window;
        gone = false;
    }
    watching = true;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void keep_x11_connection() {
    if (watching) {
        XSetIOErrorExitHandler(display, on_io_exit, nullptr);
        kept = true;
    }
}

bool x11_destroyed(const SDL_Event& event) {
    if (!watching || event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return false;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == watched) {
        gone = true;
    }
    return gone;
}

bool x11_window_gone() { return gone; }

bool x11_display_lost() { return lost; }

void x11_before_destroy() {
    if (!watching || !gone) {
        return;
    }
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = display;
    unmapped.xunmap.event = watched;
    unmapped.xunmap.window = watched;
    // Goes to the head of the queue, where SDL's wait finds it.
    XPutBackEvent(display, &unmapped);
}

void settle_x11_errors() {
    if (watching) {
        XSync(display, False);
    }
}

void stop_watching_x11() {
    if (taking_errors) {
        XSetErrorHandler(xlib_handler);
        XSetIOErrorHandler(xlib_io_handler);
    }
    taking_errors = false;
    watching = false;
    display = nullptr;
    watched = 0;
    gone = false;
    kept = false;
    xlib_handler = nullptr;
    xlib_io_handler = nullptr;
}

}  // namespace host
