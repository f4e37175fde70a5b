// The window drawn by the processor, for displays without a GPU: SDL's
// renderers draw there through a software OpenGL at many times the cost.
// Both screens are scaled into the window's own surface (on X11 a shared
// memory image) and only what changed is sent to the display. The
// accelerated path (renderer_view.h) presents in the same shape.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/desktop/overlay.h"
#include "host/desktop/window_layout.h"

namespace host {

class SurfaceView {
public:
    // Takes the window's surface. False when it cannot be had or its pixels
    // are not the 32-bit kind this view writes.
    bool open(SDL_Window* window);
    // Both screens at the placement, on black with a thin dim frame around
    // each. The first time after open or resize it sends the whole window;
    // then only a screen whose picture changed since it was last sent. With
    // an overlay the whole window is drawn and sent, and again at the next
    // present, which no longer shows it.
    void present(const Placement& at, const uint8_t* top, const uint8_t* bottom_rgb, const Overlay& overlay = {});
    // The window's size or contents changed: the next present (or clear)
    // draws and sends everything.
    void resize();
    // The whole window black, before there is a frame to show, with the
    // overlay on it: the help or the controls page asked for before the
    // first frame holds the frames, and must show all the same.
    void clear(const Overlay& overlay = {});

private:
    SDL_Surface* surface();
    void draw_frames(SDL_Surface* s, const Placement& at);
    void draw_overlay(SDL_Surface* s, const Overlay& overlay);
    // Black in the surface's format: only the alpha bits, opaque.
    uint32_t black() const { return alpha_; }

    SDL_Window* window_ = nullptr;
    bool whole_ = true;      // the next present sends the whole window
    bool overlaid_ = false;  // the window on display has an overlay
    int surface_w_ = 0, surface_h_ = 0;
    Placement placed_{};
    int red_shift_ = 0, green_shift_ = 0, blue_shift_ = 0;
    uint32_t alpha_ = 0;
    // The pictures on display, as the game gave them.
    std::vector<uint8_t> sent_top_;
    std::vector<uint8_t> sent_bottom_;
    // The same in the surface's format; the top one still column by column.
    std::vector<uint32_t> top_pixels_;
    std::vector<uint32_t> bottom_pixels_;
    // The picture column of each output column, when not at a whole scale.
    std::vector<int> source_column_;
};

}  // namespace host
