// Which video driver SDL opens the window on, and which way the window is
// drawn: SDL's accelerated renderer, or the processor into the window's own
// surface where the renderer would draw through a software OpenGL at many
// times the cost.
#pragma once

#include <SDL.h>

#include <string>

#include "host/common/files/report.h"

namespace host {

// Left to itself SDL ends up on a driver that shows nothing (offscreen,
// dummy) when there is no display, and the game would run unseen: those are
// taken only when the user names them in SDL_VIDEODRIVER. Wayland is tried
// only where a compositor can be, so that its library does not complain on
// standard error. False, with SDL's error set, when no driver is left.
bool pick_video_drivers();

// Which way the window draws, from GLIMBY_RENDERER.
enum class RendererChoice {
    Automatic,    // unset or empty: the surface when the renderer is a software one
    Software,     // "software": always the surface
    Accelerated,  // "accelerated": always SDL's renderer
};

// False with a one-line message for a value that is none of the above.
bool renderer_choice(const char* value, RendererChoice* out, Error* error);
// Whether a renderer's name or an OpenGL renderer string names a software
// rasteriser (Mesa's llvmpipe, softpipe, swrast; SDL's own "software").
bool names_software_renderer(const char* name);
// Whether SDL's renderer draws on the processor.
bool renderer_is_software(SDL_Renderer* renderer);
// Whether OpenGL in the window draws on the processor, from the renderer
// string of a context made and dropped for the purpose; true when the
// window has no OpenGL at all.
bool opengl_is_software(SDL_Window* window);
// For the choice, the window flags: an OpenGL window unless the surface is
// asked for. Left to choose, its renderer string tells whether a GPU draws
// before any renderer is made; for SDL's renderer, SDL need not destroy the
// window and make another for OpenGL, which a test or a window manager that
// found the first would be left holding.
Uint32 probe_window_flags(RendererChoice choice);
// SDL's renderer for the window, or null for the window's surface (or when
// no renderer can be had).
SDL_Renderer* chosen_renderer(SDL_Window* window, RendererChoice choice);

}  // namespace host
