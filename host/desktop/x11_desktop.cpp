#include "host/desktop/x11_desktop.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace host {

namespace {

bool failed = false;

int note_error(Display*, XErrorEvent*) {
    failed = true;
    return 0;
}

// A property of `of` as a list of 32-bit items (windows, atoms); empty when
// it is not there or the window is gone.
template <typename Item>
std::vector<Item> property(Display* display, Window of, const char* name, Atom type) {
    Atom got_type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Item> items;
    failed = false;
    XErrorHandler before = XSetErrorHandler(note_error);
    const int status = XGetWindowProperty(display, of, XInternAtom(display, name, False), 0, 1024, False, type,
                                          &got_type, &format, &count, &after, &data);
    XSync(display, False);
    XSetErrorHandler(before);
    if (status == Success && !failed && data != nullptr && got_type == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr) XFree(data);
    return items;
}

}  // namespace

WindowManager window_manager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return WindowManager::Fullscreen;
    }
    Display* display = info.info.x11.display;
    const Window root = DefaultRootWindow(display);
    // A running manager names a window of its own on the root, which names
    // itself back; a manager that died leaves the root's name stale.
    const std::vector<Window> check = property<Window>(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.empty() || property<Window>(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) != check) {
        return WindowManager::Absent;
    }
    const Atom wanted = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    for (const Atom offered : property<Atom>(display, root, "_NET_SUPPORTED", XA_ATOM)) {
        if (offered == wanted) {
            return WindowManager::Fullscreen;
        }
    }
    return WindowManager::NoFullscreen;
}

}  // namespace host
