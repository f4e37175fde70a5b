// The desktop window: both screens in one SDL window, input from keyboard,
// mouse, touch and gamepads.
#include "host/desktop/backend_sdl.h"

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "host/common/files/files.h"
#include "host/common/output/icon.h"
#include "host/common/files/report.h"
#include "host/desktop/practice.h"
#include "host/desktop/video_driver.h"
#include "host/desktop/window_input.h"
#include "host/desktop/window_sizing.h"
#include "host/desktop/window_state.h"
#include "host/desktop/window_view.h"
#include "host/desktop/x11_watch.h"

namespace host {

namespace {

constexpr const char* window_title = "Glimby Pixel";
// SDL's own list of pads is well under a megabyte.
constexpr size_t largest_pad_mappings = 4 << 20;

// Where the window's state goes as it closes; empty for nowhere.
std::string state_file;

const Backend sdl_backend = {view_show, read_live_input, live_clock_ms};

void close() {
    input_close();
    SDL_Window* window = sdl_window();
    view_close();
    if (window != nullptr) {
        x11_before_destroy();
        SDL_DestroyWindow(window);
    }
    settle_x11_errors();
    SDL_Quit();
    stop_watching_x11();
}

void set_icon(SDL_Window* window) {
    constexpr int scale = 2;
    constexpr int size = icon_pattern_size * scale;
    std::vector<uint8_t> rgb = icon_rgb(scale);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), size, size, 24, size * 3, SDL_PIXELFORMAT_RGB24);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window, icon);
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
    input_open(config);
    state_file = config.state_file;
    const WindowPlace place = sizing_open(config);
    const int x = place.has_position ? place.x : SDL_WINDOWPOS_UNDEFINED;
    const int y = place.has_position ? place.y : SDL_WINDOWPOS_UNDEFINED;
    const Uint32 probe = probe_window_flags(choice);
    SDL_Window* window = SDL_CreateWindow(window_title, x, y, place.size.w, place.size.h, SDL_WINDOW_RESIZABLE | probe);
    if (window == nullptr && probe != 0) {
        // No OpenGL at all.
        window = SDL_CreateWindow(window_title, x, y, place.size.w, place.size.h, SDL_WINDOW_RESIZABLE);
    }
    if (window == nullptr) {
        error->message = std::string("cannot create the window: ") + SDL_GetError();
        close();
        return false;
    }
    // From the start: the window may be destroyed from outside as soon as
    // it shows, before anything is drawn in it.
    watch_x11_window(window);
    set_icon(window);
    if (!view_open(window, choice, error)) {
        close();
        return false;
    }
    // Again after the renderer, which may have made the window anew.
    watch_x11_window(window);
    sizing_attach();
    loop_open(config);
    if (config.fullscreen) {
        toggle_fullscreen();
    }
    redraw_window();
    return true;
}

}  // namespace

bool open_window(const WindowConfig& config, Error* error) { return open(config, error); }

const Backend& window_backend() { return sdl_backend; }

void close_window() {
    practice_close();
    if (!state_file.empty() && sdl_window() != nullptr) {
        Error error;
        if (!save_window_state(state_file, window_state_text(sizing_state()), &error)) {
            report("the window's state is not kept: " + error.message);
        }
    }
    close();
}

}  // namespace host
