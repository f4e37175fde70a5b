// The desktop window: both screens in one SDL window, input from keyboard,
// mouse, touch and gamepads.
#include "host/desktop/backend_sdl.h"

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "host/common/files/files.h"
#include "host/common/files/report.h"
#include "host/common/output/icon.h"
#include "host/desktop/practice.h"
#include "host/desktop/video_driver.h"
#include "host/desktop/window_actions.h"
#include "host/desktop/window_events.h"
#include "host/desktop/window_input.h"
#include "host/desktop/window_loop.h"
#include "host/desktop/window_sizing.h"
#include "host/desktop/window_state.h"
#include "host/desktop/window_view.h"
#include "host/desktop/x11_watch.h"

namespace host {

namespace {

constexpr const char* window_title = "Glimby Pixel";
// SDL's own list of pads is well under a megabyte.
constexpr size_t largest_pad_mappings = 4 << 20;

// The one window a process opens.
Window window;

void show(const uint8_t* top, const uint8_t* bottom_rgb) { view_show(window, top, bottom_rgb); }

void read_input(HeldInput* out) {
    // The game reads the player's input from now on; events that came
    // during the frame's wait count for this frame, as the player's.
    window.live.read = true;
    handle_pending_events(window);
    read_live_input(window, out);
}

uint64_t clock_ms() { return live_clock_ms(window); }

const Backend sdl_backend = {show, read_input, clock_ms};

void close() {
    input_close(window);
    SDL_Window* made = window.view.window;
    view_close(window);
    if (made != nullptr) {
        x11_before_destroy();
        SDL_DestroyWindow(made);
    }
    settle_x11_errors();
    // SDL_Quit would close SDL's other X connection, and closing writes to
    // it: on one whose server is gone Xlib would end the program there.
    if (!x11_display_lost()) {
        SDL_Quit();
    }
    stop_watching_x11();
}

void set_icon(SDL_Window* made) {
    constexpr int scale = 2;
    constexpr int size = icon_pattern_size * scale;
    std::vector<uint8_t> rgb = icon_rgb(scale);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), size, size, 24, size * 3, SDL_PIXELFORMAT_RGB24);
    if (icon != nullptr) {
        SDL_SetWindowIcon(made, icon);
        SDL_FreeSurface(icon);
    }
}

// Pads SDL does not know, described the usual way in gamecontrollerdb.txt
// in the configuration folder. SDL itself reads SDL_GAMECONTROLLERCONFIG.
void load_pad_mappings(const std::string& dir) {
    if (dir.empty()) {
        return;
    }
    const std::string path = dir + "/gamecontrollerdb.txt";
    std::string text;
    Error problem;
    if (!read_small_file(path, largest_pad_mappings, &text, &problem)) {
        if (!problem.message.empty()) report(shown(path) + ": " + problem.message + "; skipped");
    } else if (SDL_GameControllerAddMappingsFromRW(SDL_RWFromConstMem(text.data(), static_cast<int>(text.size())), 1) <
               0) {
        report(shown(path) + ": " + SDL_GetError());
    }
}

bool open(const WindowConfig& config, Error* error) {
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
    take_x11_errors();
    if (!pick_video_drivers() || SDL_Init(SDL_INIT_VIDEO) != 0) {
        error->message = std::string("no display to open the window on (") + SDL_GetError() +
                 "); run with --headless --replay FILE to play without one";
        SDL_Quit();
        stop_watching_x11();
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        report(std::string("no gamepads: ") + SDL_GetError());
    } else {
        load_pad_mappings(config.config_dir);
    }
    actions_open(window, config);
    input_open(window, config);
    window.state_file = config.state_file;
    const WindowPlace place = sizing_open(window, config);
    const int x = place.has_position ? place.x : SDL_WINDOWPOS_UNDEFINED;
    const int y = place.has_position ? place.y : SDL_WINDOWPOS_UNDEFINED;
    const Uint32 probe = probe_window_flags(choice);
    SDL_Window* made = SDL_CreateWindow(window_title, x, y, place.size.w, place.size.h, SDL_WINDOW_RESIZABLE | probe);
    if (made == nullptr && probe != 0) {
        // No OpenGL at all.
        made = SDL_CreateWindow(window_title, x, y, place.size.w, place.size.h, SDL_WINDOW_RESIZABLE);
    }
    if (made == nullptr) {
        error->message = std::string("cannot create the window: ") + SDL_GetError();
        close();
        return false;
    }
    // From the start: the window may be destroyed from outside as soon as
    // it shows, before anything is drawn in it.
    watch_x11_window(made);
    set_icon(made);
    if (!view_open(window, made, choice, error)) {
        close();
        return false;
    }
    // Again after the renderer, which may have made the window anew.
    watch_x11_window(window.view.window);
    keep_x11_connection();
    sizing_attach(window);
    loop_open(window, config);
    if (config.fullscreen) {
        toggle_fullscreen(window);
    }
    redraw_window(window);
    return true;
}

}  // namespace

bool open_window(const WindowConfig& config, Error* error) { return open(config, error); }

Window& desktop_window() { return window; }

const Backend& window_backend() { return sdl_backend; }

void close_window() {
    practice_close(window);
    if (!window.state_file.empty() && window.view.window != nullptr) {
        Error error;
        if (!save_window_state(window.state_file, window_state_text(sizing_state(window)), &error)) {
            report("the window's state is not kept: " + error.message);
        }
    }
    close();
}

void show_notice(const std::string& text, double seconds) { show_notice(window, text, seconds); }

void run_in_window(Run* run) {
    run->start(&sdl_backend);
    while (window_may_run(window)) {
        window_wait_frame(window);
        // Held, the rewind key takes the game a frame back a turn, and
        // holds it at the earliest frame kept.
        if (rewind_held(window) && !rewind_frame(window)) {
            continue;
        }
        practice_before_frame(window);
        if (!run->frame()) {
            break;
        }
        practice_after_frame(window);
    }
}

bool window_watch_best_asked() { return take_watch_best(window); }

bool window_display_lost() { return x11_display_lost(); }

}  // namespace host
