// The window drawn through SDL's accelerated renderer, for displays with a
// GPU: both screens as textures, scaled by the GPU. It presents in the same
// shape as the processor's path (surface_view.h), pixel for pixel alike at
// whole scales.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/desktop/overlay.h"
#include "host/desktop/window_layout.h"
#include "host/common/files/report.h"

namespace host {

class RendererView {
public:
    RendererView() = default;
    RendererView(const RendererView&) = delete;
    RendererView& operator=(const RendererView&) = delete;
    ~RendererView() { close(); }

    // Takes the renderer made for the window and makes the screens'
    // textures; false with a message when they cannot be made.
    bool open(SDL_Renderer* renderer, Error* error);
    void close();
    // Both screens at the placement, on black with a thin dim frame around
    // each, and the overlay over them; black and the overlay only while top
    // is null (no frame yet).
    void present(const Placement& at, const uint8_t* top, const uint8_t* bottom_rgb, const Overlay& overlay = {});
    // Presenting waits for the display's refresh, or not; false when the
    // renderer cannot do that.
    bool set_vsync(bool on) { return SDL_RenderSetVSync(renderer_, on ? 1 : 0) == 0; }
    // The size of what the renderer draws, in pixels.
    Size output_size() const;

private:
    void draw_screens(const Placement& at);
    void draw_screens_sharp(const Placement& at);
    SDL_Texture* panel_texture(const Panel& panel);

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* top_ = nullptr;     // 240 x 400: the framebuffer's columns as rows
    SDL_Texture* bottom_ = nullptr;  // 320 x 240 RGB
    // Fit scaling: the screens at the next whole scale, nearest-neighbour,
    // which is then drawn smoothly at the window's scale.
    SDL_Texture* sharp_ = nullptr;
    Size sharp_size_{0, 0};
    // The textures of the panels last drawn, by the panels' ids.
    struct PanelTexture {
        uint64_t id;
        SDL_Texture* texture;
    };
    std::vector<PanelTexture> panels_;
};

}  // namespace host
