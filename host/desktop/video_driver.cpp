/*
 * Settles, from the environment and from what SDL reports, which drivers may open the window and
 * what draws in it. pick_video_drivers only leaves a hint, so it must run before SDL's video
 * starts. The window is then made with probe_window_flags and handed to chosen_renderer. Under
 * Automatic, software drawing is looked for twice: in a throwaway OpenGL context, then in the
 * renderer SDL made. Both checks take a failed query for software.
 */
#include "host/desktop/video_driver.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace host {

bool pick_video_drivers() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && asked[0] != '\0') {
        return true;
    }
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    // An absolute WAYLAND_DISPLAY is a socket path of its own and needs no runtime directory; a
    // relative one is looked up inside it.
    const bool wayland_possible =
        (runtime_dir != nullptr && runtime_dir[0] == '/') || (wayland_display != nullptr && wayland_display[0] == '/');
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev" || (name == "wayland" && !wayland_possible)) {
            continue;
        }
        // SDL's own order is kept: x11, wayland and dummy give "x11,wayland", or just "x11"
        // without a runtime directory.
        drivers += (drivers.empty() ? "" : ",") + name;
    }
    if (drivers.empty()) {
        SDL_SetError("no video driver that shows a window");
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    return true;
}

bool renderer_choice(const char* value, RendererChoice* out, Error* error) {
    const std::string text = value != nullptr ? value : "";
    if (text.empty()) {
        *out = RendererChoice::Automatic;
    } else if (text == "software") {
        *out = RendererChoice::Software;
    } else if (text == "accelerated") {
        *out = RendererChoice::Accelerated;
    } else {
        error->message = "GLIMBY_RENDERER wants software or accelerated, not '" + text + "'";
        return false;
    }
    return true;
}

bool names_software_renderer(const char* name) {
    std::string lower = name != nullptr ? name : "";
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software"}) {
        if (lower.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool renderer_is_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    // The failed query comes first, so that an unfilled info is never read.
    return SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_ACCELERATED) == 0 ||
           names_software_renderer(info.name);
}

bool opengl_is_software(SDL_Window* window) {
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        return true;
    }
    const SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        return true;
    }
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    // Fetched through SDL, so the program needs no OpenGL library at link time.
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = get_string != nullptr ? get_string(GL_RENDERER) : nullptr;
    // The string belongs to the context, so it is judged before the context goes.
    const bool software = name == nullptr || names_software_renderer(reinterpret_cast<const char*>(name));
    SDL_GL_DeleteContext(context);
    return software;
}

Uint32 probe_window_flags(RendererChoice choice) { return choice == RendererChoice::Software ? 0 : SDL_WINDOW_OPENGL; }

SDL_Renderer* chosen_renderer(SDL_Window* window, RendererChoice choice) {
    if (choice == RendererChoice::Software || (choice == RendererChoice::Automatic && opengl_is_software(window))) {
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer != nullptr && choice == RendererChoice::Automatic && renderer_is_software(renderer)) {
        // The window's surface cannot be used alongside a renderer, so this one goes before null
        // sends the caller there.
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    return renderer;
}

}  // namespace host
