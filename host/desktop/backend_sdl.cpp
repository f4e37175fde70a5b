// The desktop window: both screens in one SDL window, input from keyboard,
// mouse, touch and gamepads, frames paced at the handheld's rate.
#include "host/desktop/backend_sdl.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "host/common/frame_output.h"
#include "host/common/frame_pacer.h"
#include "host/desktop/key_map.h"
#include "platform/screens.h"
#include "host/desktop/screenshot.h"
#include "host/common/session.h"
#include "host/common/icon.h"
#include "host/desktop/surface_view.h"
#include "host/desktop/window_layout.h"

namespace platform {

namespace {

constexpr const char* window_title = "Glimby Pixel";
// While the window is hidden the game waits for events, and looks this
// often for a stop signal.
constexpr int held_poll_ms = 100;

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* top = nullptr;     // 240 x 400: the framebuffer's columns as rows
    SDL_Texture* bottom = nullptr;  // 320 x 240 RGB
    // Without a GPU the processor draws into the window's surface instead
    // of the renderer.
    std::unique_ptr<SurfaceView> surface;
    Layout layout = Layout::Stacked;
    int scale = 2;  // whole scale for a window size chosen by the program
    bool quit = false;
    bool focused = true;
    const uint8_t* shown_top = nullptr;
    const uint8_t* shown_bottom = nullptr;
    KeyboardKeys keyboard;
    Stylus mouse;
    Stylus finger;
    SDL_FingerID finger_id = 0;
    bool finger_down = false;
    std::vector<SDL_GameController*> pads;
    FramePacer pacer;
};

Window win;

int64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

Size output_size() {
    Size out{0, 0};
    if (win.surface != nullptr) {
        SDL_GetWindowSizeInPixels(win.window, &out.w, &out.h);
    } else {
        SDL_GetRendererOutputSize(win.renderer, &out.w, &out.h);
    }
    return out;
}

Placement current_placement() {
    const Size out = output_size();
    return place_screens(win.layout, out.w, out.h);
}

// Window coordinates to output pixels, which differ on high-density screens.
void to_output(double wx, double wy, double* ox, double* oy) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(win.window, &ww, &wh);
    const Size out = output_size();
    *ox = ww > 0 ? wx * out.w / ww : wx;
    *oy = wh > 0 ? wy * out.h / wh : wy;
}

void draw() {
    if (win.surface != nullptr) {
        if (win.shown_top != nullptr) {
            win.surface->present(current_placement(), win.shown_top, win.shown_bottom);
        } else {
            win.surface->clear();
        }
        return;
    }
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    if (win.shown_top != nullptr) {
        const Placement at = current_placement();
        // The texture holds the picture's columns as rows, bottom pixel
        // first; a quarter turn anticlockwise stands it upright. The
        // rectangle is given unturned, about the same centre.
        const SDL_FRect turned = {at.top.x + (at.top.w - at.top.h) / 2.0f, at.top.y + (at.top.h - at.top.w) / 2.0f,
                                  static_cast<float>(at.top.h), static_cast<float>(at.top.w)};
        SDL_RenderCopyExF(win.renderer, win.top, nullptr, &turned, -90.0, nullptr, SDL_FLIP_NONE);
        const SDL_Rect bottom = {at.bottom.x, at.bottom.y, at.bottom.w, at.bottom.h};
        SDL_RenderCopy(win.renderer, win.bottom, nullptr, &bottom);
    }
    SDL_RenderPresent(win.renderer);
}

void show(const uint8_t* top, const uint8_t* bottom_rgb) {
    win.shown_top = top;
    win.shown_bottom = bottom_rgb;
    if (win.surface == nullptr) {
        SDL_UpdateTexture(win.top, nullptr, top, top_height * 3);
        SDL_UpdateTexture(win.bottom, nullptr, bottom_rgb, bottom_width * 3);
    }
    draw();
}

void save_screenshot() {
    if (win.shown_top == nullptr) {
        return;
    }
    static uint8_t top_rgb[top_width * top_height * 3];
    top_to_rgb(win.shown_top, top_rgb);
    Size size{};
    const std::vector<uint8_t> image = compose_screens(win.layout, top_rgb, win.shown_bottom, &size);
    const std::string dir = screenshot_directory();
    if (dir.empty()) {
        std::fprintf(stderr, "glimby-pixel: no directory for the screenshot (set XDG_PICTURES_DIR)\n");
        return;
    }
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const std::string path = screenshot_path(dir, now);
    if (write_png(path, image.data(), size.w, size.h)) {
        std::fprintf(stderr, "glimby-pixel: screenshot saved to %s\n", path.c_str());
    } else {
        std::fprintf(stderr, "glimby-pixel: could not save the screenshot to %s\n", path.c_str());
    }
}

bool fullscreen() {
    return (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void toggle_fullscreen() {
    SDL_SetWindowFullscreen(win.window, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The window at the layout's size times the whole scale, made smaller when
// the desktop has no room for it.
void size_window() {
    SDL_Rect usable;
    const int display = SDL_GetWindowDisplayIndex(win.window);
    int scale = win.scale;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) == 0) {
        scale = fitting_scale(win.layout, win.scale, usable.w, usable.h);
    }
    const Size unit = layout_size(win.layout);
    SDL_SetWindowSize(win.window, unit.w * scale, unit.h * scale);
}

void change_layout() {
    const Placement before = current_placement();
    win.layout = next_layout(win.layout);
    win.mouse.lift();
    win.finger.lift();
    if (!fullscreen() && (SDL_GetWindowFlags(win.window) & SDL_WINDOW_MAXIMIZED) == 0) {
        // Keep the size of a screen pixel the player chose by resizing.
        win.scale = before.scale >= 1 ? static_cast<int>(before.scale) : 1;
        size_window();
    }
}

void release_everything() {
    win.keyboard.release_all();
    win.mouse.lift();
    win.finger.lift();
    win.finger_down = false;
}

void on_key_down(const SDL_KeyboardEvent& key) {
    const SDL_Keycode code = key.keysym.sym;
    if (!key.repeat) {
        if (code == SDLK_F10) {
            change_layout();
            return;
        }
        if (code == SDLK_F11 || ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT))) {
            toggle_fullscreen();
            return;
        }
        if (code == SDLK_F12) {
            save_screenshot();
            return;
        }
    }
    win.keyboard.press(code);
}

void on_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            win.focused = false;
            release_everything();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            win.focused = true;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            // Off the window is off the bottom screen.
            win.mouse.move(current_placement().bottom, -1, -1);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            if (win.surface != nullptr) {
                win.surface->resize();
            }
            draw();
            break;
        default:
            break;
    }
}

void on_pad_added(int device_index) {
    SDL_GameController* pad = SDL_GameControllerOpen(device_index);
    if (pad != nullptr) {
        win.pads.push_back(pad);
    }
}

void on_pad_removed(SDL_JoystickID id) {
    for (size_t i = 0; i < win.pads.size(); i++) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(win.pads[i])) == id) {
            SDL_GameControllerClose(win.pads[i]);
            win.pads.erase(win.pads.begin() + static_cast<long>(i));
            return;
        }
    }
}

void handle(const SDL_Event& event) {
    const Placement at = current_placement();
    double x = 0, y = 0;
    switch (event.type) {
        case SDL_QUIT:
            win.quit = true;
            break;
        case SDL_WINDOWEVENT:
            on_window_event(event.window);
            break;
        case SDL_KEYDOWN:
            on_key_down(event.key);
            break;
        case SDL_KEYUP:
            win.keyboard.release(event.key.keysym.sym);
            break;
        // Mouse events that SDL makes up from touches are taken as touches.
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                to_output(event.button.x + 0.5, event.button.y + 0.5, &x, &y);
                win.mouse.press(at.bottom, x, y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID) {
                to_output(event.motion.x + 0.5, event.motion.y + 0.5, &x, &y);
                win.mouse.move(at.bottom, x, y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                win.mouse.release();
            }
            break;
        // The first finger down is the stylus until it is lifted.
        case SDL_FINGERDOWN:
            if (!win.finger_down) {
                const Size out = output_size();
                win.finger_down = true;
                win.finger_id = event.tfinger.fingerId;
                win.finger.press(at.bottom, event.tfinger.x * out.w, event.tfinger.y * out.h);
            }
            break;
        case SDL_FINGERMOTION:
            if (win.finger_down && event.tfinger.fingerId == win.finger_id) {
                const Size out = output_size();
                win.finger.move(at.bottom, event.tfinger.x * out.w, event.tfinger.y * out.h);
            }
            break;
        case SDL_FINGERUP:
            if (win.finger_down && event.tfinger.fingerId == win.finger_id) {
                win.finger_down = false;
                win.finger.release();
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            on_pad_added(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            on_pad_removed(event.cdevice.which);
            break;
        default:
            break;
    }
}

void handle_pending_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event);
    }
}

bool held_by_desktop() {
    return (SDL_GetWindowFlags(win.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

bool running() {
    handle_pending_events();
    if (!win.quit && held_by_desktop()) {
        // Like the handheld's HOME menu: no frame runs until the window is
        // back; the wait wakes now and then for a stop signal.
        while (!win.quit && stop_signal() == 0 && held_by_desktop()) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, held_poll_ms)) {
                handle(event);
            }
        }
        win.pacer.restart();
    }
    return !win.quit;
}

void wait_frame() {
    const int64_t due = win.pacer.next_due(monotonic_ns());
    const timespec until = {static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
    // A signal wakes the sleep early; it is taken up before the next frame.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR && stop_signal() == 0) {
    }
}

uint32_t pad_keys() {
    uint32_t keys = 0;
    for (SDL_GameController* pad : win.pads) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) {
            const auto button = static_cast<SDL_GameControllerButton>(b);
            if (SDL_GameControllerGetButton(pad, button)) {
                keys |= key_for_button(button);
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

void read_input(HeldInput* out) {
    // Events that came during the frame's wait count for this frame.
    handle_pending_events();
    out->keys = win.keyboard.read() | (win.focused ? pad_keys() : 0);
    uint16_t mouse_x = 0, mouse_y = 0, finger_x = 0, finger_y = 0;
    const bool by_mouse = win.mouse.read(&mouse_x, &mouse_y);
    const bool by_finger = win.finger.read(&finger_x, &finger_y);
    out->touched = by_mouse || by_finger;
    out->px = by_mouse ? mouse_x : finger_x;
    out->py = by_mouse ? mouse_y : finger_y;
}

uint64_t wall_clock_ms() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

void stop() {
    for (SDL_GameController* pad : win.pads) {
        SDL_GameControllerClose(pad);
    }
    win.pads.clear();
    if (win.top != nullptr) SDL_DestroyTexture(win.top);
    if (win.bottom != nullptr) SDL_DestroyTexture(win.bottom);
    if (win.renderer != nullptr) SDL_DestroyRenderer(win.renderer);
    if (win.window != nullptr) SDL_DestroyWindow(win.window);
    win = Window{};
    SDL_Quit();
}

const Driver sdl_driver = {show, running, wait_frame, read_input, wall_clock_ms, stop};

void set_icon() {
    constexpr int scale = 2;
    constexpr int size = icon_pattern_size * scale;
    std::vector<uint8_t> rgb = icon_rgb(scale);
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), size, size, 24, size * 3, SDL_PIXELFORMAT_RGB24);
    if (icon != nullptr) {
        SDL_SetWindowIcon(win.window, icon);
        SDL_FreeSurface(icon);
    }
}

bool fail(const std::string& what, std::string* error) {
    *error = what + ": " + SDL_GetError();
    stop();
    return false;
}

// Either the window surface (true) or SDL's renderer, which is then made
// unless there is none to be had.
bool draw_on_surface(RendererChoice choice) {
    bool software = choice == RendererChoice::Software ||
                    (choice == RendererChoice::Automatic && opengl_is_software(win.window));
    if (!software) {
        win.renderer = SDL_CreateRenderer(win.window, -1, 0);
        software = choice == RendererChoice::Automatic &&
                   (win.renderer == nullptr || renderer_is_software(win.renderer));
    }
    if (!software) {
        return false;
    }
    if (win.renderer != nullptr) {
        SDL_DestroyRenderer(win.renderer);
        win.renderer = nullptr;
    }
    win.surface = std::make_unique<SurfaceView>();
    if (win.surface->open(win.window)) {
        return true;
    }
    // A surface of a kind the view cannot write: SDL's renderer after all.
    win.surface.reset();
    win.renderer = SDL_CreateRenderer(win.window, -1, 0);
    return false;
}

bool open_window(const Options& options, std::string* error) {
    // The host's SIGINT and SIGTERM handlers stay: they end the game with
    // its own exit status.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A window surface of its own, not a texture of a renderer: on X11 a
    // shared memory image.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    RendererChoice choice = RendererChoice::Automatic;
    if (!renderer_choice(std::getenv("GLIMBY_RENDERER"), &choice, error)) {
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *error = std::string("no display to open the window on (") + SDL_GetError() +
                 "); run with --headless --replay FILE to play without one";
        SDL_Quit();
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "glimby-pixel: no gamepads: %s\n", SDL_GetError());
    }
    win.layout = options.layout;
    win.scale = options.scale;
    const Size unit = layout_size(win.layout);
    // Left to choose, an OpenGL window: its renderer string tells whether a
    // GPU draws, before any renderer is made.
    const Uint32 probe = choice == RendererChoice::Automatic ? SDL_WINDOW_OPENGL : 0;
    win.window = SDL_CreateWindow(window_title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  unit.w * win.scale, unit.h * win.scale, SDL_WINDOW_RESIZABLE | probe);
    if (win.window == nullptr && probe != 0) {
        // No OpenGL at all.
        win.window = SDL_CreateWindow(window_title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                      unit.w * win.scale, unit.h * win.scale, SDL_WINDOW_RESIZABLE);
    }
    if (win.window == nullptr) {
        return fail("cannot create the window", error);
    }
    size_window();
    set_icon();
    if (draw_on_surface(choice)) {
        draw();
        return true;
    }
    if (win.renderer == nullptr) {
        return fail("cannot draw in the window", error);
    }
    win.top = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, top_height,
                                top_width);
    win.bottom = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                   bottom_width, bottom_height);
    if (win.top == nullptr || win.bottom == nullptr) {
        return fail("cannot make the screen textures", error);
    }
    SDL_SetTextureScaleMode(win.top, SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(win.bottom, SDL_ScaleModeNearest);
    draw();
    return true;
}

}  // namespace

const Driver* sdl_driver_start(const Options& options, std::string* error) {
    return open_window(options, error) ? &sdl_driver : nullptr;
}

}  // namespace platform
