// The desktop window: both screens in one SDL window, input from keyboard,
// mouse, touch and gamepads, frames paced at the handheld's rate.
#include "host/desktop/backend_sdl.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "host/common/files.h"
#include "host/common/frame_output.h"
#include "host/common/frame_pacer.h"
#include "host/common/icon.h"
#include "host/common/key_latch.h"
#include "host/common/pause.h"
#include "host/common/picture.h"
#include "host/common/report.h"
#include "host/common/run.h"
#include "host/common/save_failure.h"
#include "host/common/session.h"
#include "host/common/stylus.h"
#include "host/desktop/help_text.h"
#include "host/desktop/key_map.h"
#include "host/desktop/overlay.h"
#include "host/desktop/screenshot.h"
#include "host/desktop/surface_view.h"
#include "host/desktop/window_layout.h"
#include "host/desktop/window_state.h"
#include "host/desktop/x11_watch.h"
#include "platform/screens.h"

namespace host {

namespace {

using platform::bottom_height;
using platform::bottom_width;
using platform::top_height;
using platform::top_width;

constexpr const char* window_title = "Glimby Pixel";
// While the window is hidden the game waits for events, and looks this
// often for a stop signal.
constexpr int held_poll_ms = 100;
// The mouse cursor hides after this long without motion.
constexpr int64_t cursor_idle_ns = 2000000000;
constexpr double screenshot_notice_seconds = 4;
constexpr double save_notice_seconds = 6;
// SDL's own list of pads is well under a megabyte.
constexpr size_t largest_pad_mappings = 4 << 20;

// A panel of text over the screens and its texture, made anew only when the
// text changes.
struct PanelSlot {
    std::vector<std::string> lines;
    Panel panel;
    SDL_Texture* texture = nullptr;
};

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* top = nullptr;     // 240 x 400: the framebuffer's columns as rows
    SDL_Texture* bottom = nullptr;  // 320 x 240 RGB
    // Without a GPU the processor draws into the window's surface instead
    // of the renderer.
    std::unique_ptr<SurfaceView> surface;
    Layout layout = Layout::Stacked;
    int scale = 2;     // the player's scale, from the options or a resize by hand
    Size asked{0, 0};  // the size the program last gave the window
    bool quit = false;
    bool focused = true;
    WindowConfig config;
    Pause pause;
    bool help_shown = false;  // the game is held while it shows
    bool fast = false;        // the fast-forward key is held
    std::string notice;
    int64_t notice_until_ns = 0;
    bool notice_drawn = false;
    int64_t last_motion_ns = 0;
    bool cursor_hidden = false;
    PanelSlot centre_slot;
    PanelSlot notice_slot;
    // Fit scaling: the screens at the next whole scale, nearest-neighbour,
    // which is then drawn smoothly at the window's scale.
    SDL_Texture* sharp = nullptr;
    Size sharp_size{0, 0};
    const uint8_t* shown_top = nullptr;
    const uint8_t* shown_bottom = nullptr;
    KeyLatch keyboard;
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
    return place_screens(win.layout, out.w, out.h, win.config.scaling);
}

// Window coordinates to output pixels, which differ on high-density screens.
void to_output(double wx, double wy, double* ox, double* oy) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(win.window, &ww, &wh);
    const Size out = output_size();
    *ox = ww > 0 ? wx * out.w / ww : wx;
    *oy = wh > 0 ? wy * out.h / wh : wy;
}

// The panel for these lines, made anew only when they changed.
const Panel& slot_panel(PanelSlot* slot, const std::vector<std::string>& lines) {
    if (slot->lines != lines || (slot->panel.w == 0 && !lines.empty())) {
        if (slot->texture != nullptr) {
            SDL_DestroyTexture(slot->texture);
            slot->texture = nullptr;
        }
        slot->lines = lines;
        slot->panel = text_panel(lines);
    }
    return slot->panel;
}

// The panel's texture for these lines, made when they changed.
SDL_Texture* panel_texture(PanelSlot* slot, const std::vector<std::string>& lines) {
    slot_panel(slot, lines);
    if (slot->texture == nullptr && slot->panel.w > 0) {
        slot->texture = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, slot->panel.w,
                                          slot->panel.h);
    }
    if (slot->texture != nullptr) {
        SDL_UpdateTexture(slot->texture, nullptr, slot->panel.rgba.data(), slot->panel.w * 4);
        SDL_SetTextureBlendMode(slot->texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(slot->texture, SDL_ScaleModeNearest);
    }
    return slot->texture;
}

void draw_panel(PanelSlot* slot, const std::vector<std::string>& lines, PanelPlace place, const Size& out) {
    SDL_Texture* texture = panel_texture(slot, lines);
    if (texture != nullptr) {
        const Rect r = panel_rect(slot->panel, out.w, out.h, place);
        const SDL_Rect to = {r.x, r.y, r.w, r.h};
        SDL_RenderCopy(win.renderer, texture, nullptr, &to);
    }
}

// A thin, dim line around each screen, in the surround only: the screens
// are drawn over it. It shows where the black bottom screen can be touched.
void draw_screen_frames(const Placement& at) {
    SDL_SetRenderDrawColor(win.renderer, 48, 48, 56, 255);
    for (const Rect& r : {at.top, at.bottom}) {
        const SDL_Rect around = {r.x - 1, r.y - 1, r.w + 2, r.h + 2};
        SDL_RenderDrawRect(win.renderer, &around);
    }
}

void draw_screens(const Placement& at) {
    // The texture holds the picture's columns as rows, bottom pixel
    // first; a quarter turn anticlockwise stands it upright. The
    // rectangle is given unturned, about the same centre.
    const SDL_FRect turned = {at.top.x + (at.top.w - at.top.h) / 2.0f, at.top.y + (at.top.h - at.top.w) / 2.0f,
                              static_cast<float>(at.top.h), static_cast<float>(at.top.w)};
    SDL_RenderCopyExF(win.renderer, win.top, nullptr, &turned, -90.0, nullptr, SDL_FLIP_NONE);
    const SDL_Rect bottom = {at.bottom.x, at.bottom.y, at.bottom.w, at.bottom.h};
    SDL_RenderCopy(win.renderer, win.bottom, nullptr, &bottom);
}

// The picture at a scale between two whole ones, with sharp pixels: the
// screens drawn at the next whole scale into a texture, which is scaled
// down smoothly. Without render targets, plain nearest-neighbour.
void draw_screens_sharp(const Placement& at) {
    const Size unit = layout_size(win.layout);
    const int whole = static_cast<int>(std::ceil(at.scale));
    const Size size = {unit.w * whole, unit.h * whole};
    if (win.sharp == nullptr || size.w != win.sharp_size.w || size.h != win.sharp_size.h) {
        if (win.sharp != nullptr) SDL_DestroyTexture(win.sharp);
        win.sharp =
            SDL_RenderTargetSupported(win.renderer)
                ? SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, size.w, size.h)
                : nullptr;
        win.sharp_size = size;
        if (win.sharp != nullptr) {
            SDL_SetTextureScaleMode(win.sharp, SDL_ScaleModeLinear);
            SDL_SetTextureBlendMode(win.sharp, SDL_BLENDMODE_BLEND);  // the frames show around the screens
        }
    }
    if (win.sharp == nullptr || SDL_SetRenderTarget(win.renderer, win.sharp) != 0) {
        draw_screens(at);
        return;
    }
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 0);
    SDL_RenderClear(win.renderer);
    draw_screens(place_screens(win.layout, size.w, size.h, Scaling::Whole));
    SDL_SetRenderTarget(win.renderer, nullptr);
    const Rect area = layout_area(at);
    const SDL_Rect to = {area.x, area.y, area.w, area.h};
    SDL_RenderCopy(win.renderer, win.sharp, nullptr, &to);
}

bool notice_showing() { return !win.notice.empty() && monotonic_ns() < win.notice_until_ns; }

// What the window shows, whoever draws it: the screens as placed on black,
// and over them what the host has to say. The game's frames are never
// changed by it.
struct WindowPicture {
    Size out;
    Placement at;
    bool screens;                     // a frame has come to be shown
    bool dimmed;                      // paused, or the help showing
    std::vector<std::string> centre;  // the pause notice or the help; none when empty
    std::string notice;               // a short notice near the bottom; none when empty
};

WindowPicture picture() {
    WindowPicture p;
    p.out = output_size();
    p.at = current_placement();
    p.screens = win.shown_top != nullptr;
    p.dimmed = win.help_shown || win.pause.paused();
    if (win.help_shown) {
        p.centre =
            help_lines(win.config.bindings, win.config.save_dir, screenshot_directory(win.config.named_pictures));
    } else if (win.pause.paused()) {
        p.centre = pause_lines(win.config.bindings);
    }
    if (notice_showing()) {
        p.notice = win.notice;
    }
    return p;
}

// The picture through SDL's renderer.
void render(const WindowPicture& p) {
    SDL_SetRenderDrawBlendMode(win.renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    if (p.screens) {
        draw_screen_frames(p.at);
        if (p.at.scale == std::floor(p.at.scale)) {
            draw_screens(p.at);
        } else {
            draw_screens_sharp(p.at);
        }
    }
    if (p.dimmed) {
        SDL_SetRenderDrawBlendMode(win.renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 150);
        SDL_RenderFillRect(win.renderer, nullptr);
    }
    if (!p.centre.empty()) {
        draw_panel(&win.centre_slot, p.centre, PanelPlace::Centre, p.out);
    }
    if (!p.notice.empty()) {
        draw_panel(&win.notice_slot, {p.notice}, PanelPlace::Bottom, p.out);
    }
    SDL_RenderPresent(win.renderer);
}

// The picture through the processor, into the window surface.
void draw_on_surface(const WindowPicture& p) {
    if (!p.screens) {
        win.surface->clear();
        return;
    }
    SurfaceOverlay overlay;
    overlay.dimmed = p.dimmed;
    if (!p.centre.empty()) {
        const Panel& panel = slot_panel(&win.centre_slot, p.centre);
        overlay.panels.push_back({&panel, panel_rect(panel, p.out.w, p.out.h, PanelPlace::Centre)});
    }
    if (!p.notice.empty()) {
        const Panel& panel = slot_panel(&win.notice_slot, {p.notice});
        overlay.panels.push_back({&panel, panel_rect(panel, p.out.w, p.out.h, PanelPlace::Bottom)});
    }
    win.surface->present(p.at, win.shown_top, win.shown_bottom, overlay);
}

void draw() {
    if (x11_window_gone()) {
        return;  // nothing to draw on, and the drawing library would trip over it
    }
    const WindowPicture p = picture();
    win.notice_drawn = !p.notice.empty();
    if (win.surface != nullptr) {
        draw_on_surface(p);
    } else {
        render(p);
    }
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
    const std::string dir = screenshot_directory(win.config.named_pictures);
    if (dir.empty()) {
        report("no directory for the screenshot (set XDG_PICTURES_DIR)");
        show_notice("No directory for the screenshot", screenshot_notice_seconds);
        return;
    }
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const std::string path = screenshot_path(dir, now);
    if (write_png(path, image.data(), size.w, size.h)) {
        report("screenshot saved to " + shown(path));
        show_notice("Screenshot saved to " + path, screenshot_notice_seconds);
    } else {
        report("could not save the screenshot to " + shown(path));
        show_notice("Could not save the screenshot to " + path, screenshot_notice_seconds);
    }
}

bool fullscreen() { return (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void toggle_fullscreen() { SDL_SetWindowFullscreen(win.window, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP); }

// The window at the layout's size times the player's scale, made smaller,
// with a word, when the desktop has no room for it.
void size_window() {
    SDL_Rect usable;
    const int display = win.window == nullptr ? 0 : SDL_GetWindowDisplayIndex(win.window);
    int scale = win.scale;
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) == 0) {
        scale = fitting_scale(win.layout, win.scale, usable.w, usable.h);
        if (scale < win.scale) {
            report("scale " + std::to_string(win.scale) + " does not fit the desktop (" + std::to_string(usable.w) +
                   "x" + std::to_string(usable.h) + ") in the " + layout_name(win.layout) + " layout; using " +
                   std::to_string(scale));
        }
    }
    const Size unit = layout_size(win.layout);
    win.asked = {unit.w * scale, unit.h * scale};
    if (win.window != nullptr) {
        SDL_SetWindowSize(win.window, win.asked.w, win.asked.h);
    }
}

// The size the window was left at, no bigger than the desktop.
void restore_size(const WindowSize& size) {
    SDL_Rect usable;
    win.asked = {size.w, size.h};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        win.asked = {std::min(size.w, usable.w), std::min(size.h, usable.h)};
    }
}

bool sized_by_program() { return fullscreen() || (SDL_GetWindowFlags(win.window) & SDL_WINDOW_MAXIMIZED) != 0; }

// A size the player gave the window by hand sets the scale that the next
// layout keeps; the program's own sizes (lowered to fit) do not.
void on_resized(int w, int h) {
    if (sized_by_program() || (w == win.asked.w && h == win.asked.h)) {
        return;
    }
    const Placement at = current_placement();
    win.scale = at.scale >= 1 ? static_cast<int>(at.scale) : 1;
    win.asked = {w, h};
}

void change_layout() {
    win.layout = next_layout(win.layout);
    win.mouse.lift();
    win.finger.lift();
    if (!sized_by_program()) {
        size_window();
    }
}

void release_everything() {
    win.keyboard.release_all();
    win.mouse.lift();
    win.finger.lift();
    win.finger_down = false;
    win.fast = false;
}

// Pausing and resuming let go of everything held, so that nothing held
// across the pause, and not the key that resumes, reaches the game.
void toggle_pause() {
    win.pause.toggle();
    release_everything();
    draw();
}

void hold_for_focus() {
    if (win.config.pause_on_focus_loss && !win.pause.paused()) {
        win.pause.hold();
        draw();
    }
}

void do_action(Action action) {
    switch (action) {
        case Action::Pause: toggle_pause(); break;
        case Action::Help:
            win.help_shown = true;
            release_everything();
            draw();
            break;
        case Action::Layout: change_layout(); break;
        case Action::Fullscreen: toggle_fullscreen(); break;
        case Action::Screenshot: save_screenshot(); break;
        case Action::FrameAdvance: win.pause.step(); break;
        case Action::FastForward: win.fast = true; break;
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
    win.help_shown = false;
    release_everything();
    draw();
}

void on_key_down(const SDL_KeyboardEvent& key) {
    const SDL_Keycode code = key.keysym.sym;
    if (key.repeat) {
        return;  // the latch holds the key already
    }
    if (win.help_shown) {
        close_help();  // any key, and it goes no further
        return;
    }
    if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
        toggle_fullscreen();
        return;
    }
    if (window_actions([&](Action a) { return key_does(win.config.bindings, code, a); })) {
        return;
    }
    win.keyboard.press(code, keys_for_keycode(win.config.bindings, code));
}

void on_key_up(const SDL_KeyboardEvent& key) {
    if (key_does(win.config.bindings, key.keysym.sym, Action::FastForward)) {
        win.fast = false;
    }
    win.keyboard.release(key.keysym.sym);
}

void on_button_down(const SDL_ControllerButtonEvent& event) {
    const auto button = static_cast<SDL_GameControllerButton>(event.button);
    if (win.help_shown) {
        close_help();
        return;
    }
    window_actions([&](Action a) { return button_does(win.config.bindings, button, a); });
}

void on_button_up(const SDL_ControllerButtonEvent& event) {
    if (button_does(win.config.bindings, static_cast<SDL_GameControllerButton>(event.button), Action::FastForward)) {
        win.fast = false;
    }
}

void on_mouse_motion() {
    win.last_motion_ns = monotonic_ns();
    if (win.cursor_hidden) {
        SDL_ShowCursor(SDL_ENABLE);
        win.cursor_hidden = false;
    }
}

void hide_idle_cursor() {
    if (!win.cursor_hidden && monotonic_ns() - win.last_motion_ns > cursor_idle_ns) {
        SDL_ShowCursor(SDL_DISABLE);
        win.cursor_hidden = true;
    }
}

void on_window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            win.focused = false;
            release_everything();
            hold_for_focus();
            break;
        case SDL_WINDOWEVENT_MINIMIZED: hold_for_focus(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: win.focused = true; break;
        case SDL_WINDOWEVENT_LEAVE:
            // Off the window is off the bottom screen.
            win.mouse.move(current_placement().bottom, -1, -1);
            break;
        case SDL_WINDOWEVENT_RESIZED:
            on_resized(event.data1, event.data2);
            draw();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            if (win.surface != nullptr) {
                win.surface->resize();
            }
            draw();
            break;
        default: break;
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
        case SDL_QUIT: win.quit = true; break;
        case SDL_SYSWMEVENT: win.quit = win.quit || x11_destroyed(event); break;
        case SDL_WINDOWEVENT: on_window_event(event.window); break;
        case SDL_KEYDOWN: on_key_down(event.key); break;
        case SDL_KEYUP: on_key_up(event.key); break;
        case SDL_CONTROLLERBUTTONDOWN: on_button_down(event.cbutton); break;
        case SDL_CONTROLLERBUTTONUP: on_button_up(event.cbutton); break;
        // Mouse events that SDL makes up from touches are taken as touches.
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                to_output(event.button.x + 0.5, event.button.y + 0.5, &x, &y);
                win.mouse.press(at.bottom, x, y);
            }
            break;
        case SDL_MOUSEMOTION:
            on_mouse_motion();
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
        case SDL_CONTROLLERDEVICEADDED: on_pad_added(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: on_pad_removed(event.cdevice.which); break;
        default: break;
    }
}

void handle_pending_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handle(event);
    }
}

// A save that could not be made is said in a notice too, even while paused.
void show_save_notice() {
    const std::string notice = take_save_notice();
    if (!notice.empty()) show_notice(notice, save_notice_seconds);
}

bool held_by_desktop() { return (SDL_GetWindowFlags(win.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0; }

// Waits for the next event, or a while; false once the program is to close.
bool wait_event() {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, held_poll_ms)) {
        handle(event);
    }
    win.quit = win.quit || x11_window_gone();
    hide_idle_cursor();
    show_save_notice();
    return !win.quit && stop_signal() == 0;
}

bool frame_may_run() { return !win.help_shown && win.pause.frame_may_run(); }

bool running() {
    handle_pending_events();
    win.quit = win.quit || x11_window_gone();
    hide_idle_cursor();
    show_save_notice();
    bool held = false;
    // Like the handheld's HOME menu: no frame runs until the window is
    // back, or, paused, until the player resumes (or steps one frame); the
    // wait wakes now and then for a stop signal.
    while (!win.quit && stop_signal() == 0 && (held_by_desktop() || !frame_may_run())) {
        held = true;
        if (win.notice_drawn && !notice_showing()) {
            draw();  // the notice's time is up
        }
        wait_event();
    }
    if (held) {
        win.pacer.restart();
    }
    return !win.quit;
}

void wait_frame() {
    if (win.fast && !win.pause.paused()) {
        // Fast-forward: the next frame at once, paced afresh when let go.
        win.pacer.restart();
        return;
    }
    const int64_t due = win.pacer.next_due(monotonic_ns());
    const timespec until = {static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
    // A signal wakes the sleep early; it is taken up before the next frame.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR && stop_signal() == 0) {}
}

uint32_t pad_keys() {
    uint32_t keys = 0;
    for (SDL_GameController* pad : win.pads) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) {
            const auto button = static_cast<SDL_GameControllerButton>(b);
            if (SDL_GameControllerGetButton(pad, button)) {
                keys |= keys_for_button(win.config.bindings, button);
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

void close() {
    for (SDL_GameController* pad : win.pads) {
        SDL_GameControllerClose(pad);
    }
    win.pads.clear();
    for (PanelSlot* slot : {&win.centre_slot, &win.notice_slot}) {
        if (slot->texture != nullptr) SDL_DestroyTexture(slot->texture);
    }
    if (win.cursor_hidden) SDL_ShowCursor(SDL_ENABLE);
    if (win.sharp != nullptr) SDL_DestroyTexture(win.sharp);
    if (win.top != nullptr) SDL_DestroyTexture(win.top);
    if (win.bottom != nullptr) SDL_DestroyTexture(win.bottom);
    if (win.renderer != nullptr) SDL_DestroyRenderer(win.renderer);
    if (win.window != nullptr) SDL_DestroyWindow(win.window);
    settle_x11_errors();
    win = Window{};
    SDL_Quit();
    stop_watching_x11();
}

const Backend sdl_backend = {show, read_input, wall_clock_ms};

void set_icon() {
    constexpr int scale = 2;
    constexpr int size = icon_pattern_size * scale;
    std::vector<uint8_t> rgb = icon_rgb(scale);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), size, size, 24, size * 3, SDL_PIXELFORMAT_RGB24);
    if (icon != nullptr) {
        SDL_SetWindowIcon(win.window, icon);
        SDL_FreeSurface(icon);
    }
}

bool fail(const std::string& what, std::string* error) {
    *error = what + ": " + SDL_GetError();
    close();
    return false;
}

// Pads SDL does not know, described the usual way in gamecontrollerdb.txt
// in the configuration folder. SDL itself reads SDL_GAMECONTROLLERCONFIG.
void load_pad_mappings(const std::string& dir) {
    if (dir.empty()) {
        return;
    }
    const std::string path = dir + "/gamecontrollerdb.txt";
    std::string text, problem;
    if (!read_small_file(path, largest_pad_mappings, &text, &problem)) {
        if (!problem.empty()) report(shown(path) + ": " + problem + "; skipped");
    } else if (SDL_GameControllerAddMappingsFromRW(SDL_RWFromConstMem(text.data(), static_cast<int>(text.size())), 1) <
               0) {
        report(shown(path) + ": " + SDL_GetError());
    }
}

// Left to itself SDL ends up on a driver that shows nothing (offscreen,
// dummy) when there is no display, and the game would run unseen. Those
// are taken only when the user names them in SDL_VIDEODRIVER. Wayland is
// tried only where a compositor can be, so that its library does not
// complain on standard error. False when no driver is left.
bool pick_video_drivers() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && asked[0] != '\0') {
        return true;
    }
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    const bool wayland_possible =
        (runtime_dir != nullptr && runtime_dir[0] == '/') || (wayland_display != nullptr && wayland_display[0] == '/');
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev" || (name == "wayland" && !wayland_possible)) {
            continue;
        }
        drivers += (drivers.empty() ? "" : ",") + name;
    }
    if (drivers.empty()) {
        SDL_SetError("no video driver that shows a window");
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

// Either the window surface (true) or SDL's renderer, which is then made
// unless there is none to be had.
bool choose_surface(RendererChoice choice) {
    bool software =
        choice == RendererChoice::Software || (choice == RendererChoice::Automatic && opengl_is_software(win.window));
    if (!software) {
        win.renderer = SDL_CreateRenderer(win.window, -1, 0);
        software =
            choice == RendererChoice::Automatic && (win.renderer == nullptr || renderer_is_software(win.renderer));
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

bool open(const WindowConfig& config, std::string* error) {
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
    if (!pick_video_drivers() || SDL_Init(SDL_INIT_VIDEO) != 0) {
        *error = std::string("no display to open the window on (") + SDL_GetError() +
                 "); run with --headless --replay FILE to play without one";
        SDL_Quit();
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        report(std::string("no gamepads: ") + SDL_GetError());
    } else {
        load_pad_mappings(config.config_dir);
    }
    win.config = config;
    win.layout = config.layout;
    win.scale = config.scale;
    win.last_motion_ns = monotonic_ns();
    if (config.window_size.w > 0 && config.window_size.h > 0) {
        restore_size(config.window_size);
    } else {
        size_window();  // before there is a window: the size it opens at
    }
    // Left to choose, an OpenGL window: its renderer string tells whether a
    // GPU draws, before any renderer is made.
    const Uint32 probe = choice == RendererChoice::Automatic ? SDL_WINDOW_OPENGL : 0;
    win.window = SDL_CreateWindow(window_title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, win.asked.w,
                                  win.asked.h, SDL_WINDOW_RESIZABLE | probe);
    if (win.window == nullptr && probe != 0) {
        // No OpenGL at all.
        win.window = SDL_CreateWindow(window_title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, win.asked.w,
                                      win.asked.h, SDL_WINDOW_RESIZABLE);
    }
    if (win.window == nullptr) {
        return fail("cannot create the window", error);
    }
    set_icon();
    const bool on_surface = choose_surface(choice);
    if (!on_surface && win.renderer == nullptr) {
        return fail("cannot draw in the window", error);
    }
    // After the renderer, which may have made the window anew for OpenGL.
    watch_x11_window(win.window);
    if (config.fullscreen) {
        toggle_fullscreen();
    }
    if (on_surface) {
        draw();
        return true;
    }
    win.top =
        SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, top_height, top_width);
    win.bottom = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, bottom_width,
                                   bottom_height);
    if (win.top == nullptr || win.bottom == nullptr) {
        return fail("cannot make the screen textures", error);
    }
    SDL_SetTextureScaleMode(win.top, SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(win.bottom, SDL_ScaleModeNearest);
    draw();
    return true;
}

}  // namespace

bool open_window(const WindowConfig& config, Error* error) { return open(config, &error->message); }

bool window_may_run() { return running(); }

void window_wait_frame() { wait_frame(); }

const Backend& window_backend() { return sdl_backend; }

void run_in_window(Run* run) {
    run->start(&sdl_backend);
    while (running()) {
        wait_frame();
        if (!run->frame()) {
            break;
        }
    }
}

void close_window() {
    if (!win.config.state_file.empty() && win.window != nullptr) {
        // The size out of fullscreen, which is what the next run opens at.
        const std::string text = window_state_text(win.layout, win.scale, win.asked.w, win.asked.h, fullscreen());
        std::string error;
        if (!save_window_state(win.config.state_file, text, &error)) {
            report("the window's state is not kept: " + error);
        }
    }
    close();
}

void show_notice(const std::string& text, double seconds) {
    if (win.renderer == nullptr && win.surface == nullptr) {
        return;
    }
    win.notice = text;
    win.notice_until_ns = monotonic_ns() + static_cast<int64_t>(seconds * 1e9);
    draw();
}

}  // namespace host
