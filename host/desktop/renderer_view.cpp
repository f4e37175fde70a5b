/*
 * Draws the two screens and the overlay with SDL's renderer, one present call for each picture.
 * open comes first; from then on the renderer and the textures belong to the view until close
 * frees them. present uploads the screens into streaming textures, draws them directly at a whole
 * scale or through an intermediate texture at any other, then lays dimming and panels on top.
 * Panel textures are cached by id between presents.
 */
#include "host/desktop/renderer_view.h"

#include <cmath>

#include "host/desktop/window_look.h"
#include "platform/screens.h"

namespace host {

using platform::bottom_height;
using platform::bottom_width;
using platform::top_height;
using platform::top_width;

// The renderer is kept before anything can fail, so after a false return close still frees it.
bool RendererView::open(SDL_Renderer* renderer, Error* error) {
    renderer_ = renderer;
    top_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING, top_height, top_width);
    bottom_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, bottom_width, bottom_height);
    if (top_ == nullptr || bottom_ == nullptr) {
        error->message = std::string("cannot make the screen textures: ") + SDL_GetError();
        return false;
    }
    SDL_SetTextureScaleMode(top_, SDL_ScaleModeNearest);
    SDL_SetTextureScaleMode(bottom_, SDL_ScaleModeNearest);
    return true;
}

// Textures go before the renderer, since destroying an SDL renderer frees its textures too and
// would leave these pointers dangling. Everything is emptied or nulled, so a second call does
// nothing.
void RendererView::close() {
    for (const PanelTexture& panel : panels_) {
        SDL_DestroyTexture(panel.texture);
    }
    panels_.clear();
    for (SDL_Texture** texture : {&sharp_, &top_, &bottom_}) {
        if (*texture != nullptr) SDL_DestroyTexture(*texture);
        *texture = nullptr;
    }
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
}

Size RendererView::output_size() const {
    Size out{0, 0};
    SDL_GetRendererOutputSize(renderer_, &out.w, &out.h);
    return out;
}

void RendererView::draw_screens(const Placement& at) {
    // The texture holds the picture's columns as rows, bottom pixel
    // first; a quarter turn anticlockwise stands it upright. The
    // rectangle is given unturned, about the same centre.
    const SDL_FRect turned = {at.top.x + (at.top.w - at.top.h) / 2.0f, at.top.y + (at.top.h - at.top.w) / 2.0f,
                              static_cast<float>(at.top.h), static_cast<float>(at.top.w)};
    // With the top screen at (0, 0), 400 x 240, the unturned rectangle is 240 x 400 at (80, -80);
    // turned about its centre (200, 120) it covers exactly the screen's place.
    SDL_RenderCopyExF(renderer_, top_, nullptr, &turned, -90.0, nullptr, SDL_FLIP_NONE);
    const SDL_Rect bottom = {at.bottom.x, at.bottom.y, at.bottom.w, at.bottom.h};
    SDL_RenderCopy(renderer_, bottom_, nullptr, &bottom);
}

// The picture at a scale between two whole ones, with sharp pixels: the
// screens drawn at the next whole scale into a texture, which is scaled
// down smoothly. Without render targets, plain nearest-neighbour.
void RendererView::draw_screens_sharp(const Placement& at) {
    const Size unit = layout_size(at.layout);
    // Rounding up means the smooth step only ever shrinks: a scale of 1.5 draws at 2, then reduces
    // to three quarters.
    const int whole = static_cast<int>(std::ceil(at.scale));
    const Size size = {unit.w * whole, unit.h * whole};
    // Scales with the same next whole number share the texture: in one layout, 1.2 and 1.8 both
    // use the one made for 2.
    if (sharp_ == nullptr || size.w != sharp_size_.w || size.h != sharp_size_.h) {
        if (sharp_ != nullptr) SDL_DestroyTexture(sharp_);
        sharp_ = SDL_RenderTargetSupported(renderer_)
                     ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, size.w, size.h)
                     : nullptr;
        sharp_size_ = size;
        if (sharp_ != nullptr) {
            SDL_SetTextureScaleMode(sharp_, SDL_ScaleModeLinear);
            SDL_SetTextureBlendMode(sharp_, SDL_BLENDMODE_BLEND);  // the frames show around the screens
        }
    }
    if (sharp_ == nullptr || SDL_SetRenderTarget(renderer_, sharp_) != 0) {
        draw_screens(at);
        return;
    }
    // Cleared to transparent, not black, so that the frame lines present has already drawn on the
    // window survive the blended copy.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    draw_screens(place_screens(at.layout, size.w, size.h, Scaling::Whole));
    SDL_SetRenderTarget(renderer_, nullptr);
    const Rect area = layout_area(at);
    const SDL_Rect to = {area.x, area.y, area.w, area.h};
    SDL_RenderCopy(renderer_, sharp_, nullptr, &to);
}

// The panel's texture, made when the panel is new; textures of panels no
// longer drawn go at the next present.
SDL_Texture* RendererView::panel_texture(const Panel& panel) {
    // A match is by id alone and the pixels are not uploaded again, so a panel whose picture
    // changes needs a new id to be shown.
    for (const PanelTexture& made : panels_) {
        if (made.id == panel.id) {
            return made.texture;
        }
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, panel.w, panel.h);
    // A failed texture is not cached: present skips the panel, and the next present tries again.
    if (texture != nullptr) {
        SDL_UpdateTexture(texture, nullptr, panel.rgba.data(), panel.w * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        panels_.push_back({panel.id, texture});
    }
    return texture;
}

void RendererView::present(const Placement& at, const uint8_t* top, const uint8_t* bottom_rgb, const Overlay& overlay) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (top != nullptr) {
        // One row of this texture is one column of the picture, hence a pitch of 240 pixels of 3
        // bytes, 720 in all.
        SDL_UpdateTexture(top_, nullptr, top, top_height * 3);
        SDL_UpdateTexture(bottom_, nullptr, bottom_rgb, bottom_width * 3);
        const Rgb c = screen_frame_colour;
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
        for (const Rect& r : {at.top, at.bottom}) {
            const SDL_Rect around = {r.x - 1, r.y - 1, r.w + 2, r.h + 2};
            SDL_RenderDrawRect(renderer_, &around);
        }
        if (at.scale == std::floor(at.scale)) {
            draw_screens(at);
        } else {
            draw_screens_sharp(at);
        }
    }
    // Dimming goes between screens and panels, so the panels keep their full brightness.
    if (overlay.dimmed) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, dimming);
        SDL_RenderFillRect(renderer_, nullptr);
    }
    std::vector<PanelTexture> kept;
    for (const PlacedPanel& placed : overlay.panels) {
        if (SDL_Texture* texture = panel_texture(*placed.panel)) {
            const SDL_Rect to = {placed.at.x, placed.at.y, placed.at.w, placed.at.h};
            SDL_RenderCopy(renderer_, texture, nullptr, &to);
            kept.push_back({placed.panel->id, texture});
        }
    }
    // Swept against the old list once drawing is done, so a panel shown again keeps its texture
    // and only those missing from this overlay lose theirs.
    for (const PanelTexture& made : panels_) {
        bool used = false;
        for (const PanelTexture& k : kept) used = used || k.id == made.id;
        if (!used) SDL_DestroyTexture(made.texture);
    }
    panels_ = kept;
    SDL_RenderPresent(renderer_);
}

}  // namespace host
