#include "host/desktop/surface_view.h"

#include <algorithm>
#include <cstring>

#include "host/desktop/window_look.h"
#include "platform/screens.h"

namespace host {

using platform::bottom_height;
using platform::bottom_width;
using platform::top_buffer_size;
using platform::top_height;
using platform::top_width;

namespace {

bool same_rect(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// The part of the rectangle inside a surface of width x height.
SDL_Rect clipped(const Rect& r, int width, int height) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, width), y1 = std::min(r.y + r.h, height);
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

// A picture in the surface's pixel format: pixel (x, y), from the top
// left, is at origin[x * step_x + y * step_y].
struct Picture {
    const uint32_t* origin;
    ptrdiff_t step_x, step_y;
    int width, height;

    uint32_t at(int x, int y) const { return origin[x * step_x + y * step_y]; }
};

// Row y of the picture, each pixel k times.
template <int k>
void widen_row(const Picture& picture, int y, uint32_t* out) {
    const uint32_t* in = picture.origin + y * picture.step_y;
    for (int x = 0; x < picture.width; x++, in += picture.step_x) {
        const uint32_t p = *in;
        for (int j = 0; j < k; j++) {
            *out++ = p;
        }
    }
}

void widen_row(const Picture& picture, int y, int k, uint32_t* out) {
    switch (k) {
        case 1: widen_row<1>(picture, y, out); return;
        case 2: widen_row<2>(picture, y, out); return;
        case 3: widen_row<3>(picture, y, out); return;
        case 4: widen_row<4>(picture, y, out); return;
        default: break;
    }
    for (int x = 0; x < picture.width; x++) {
        const uint32_t p = picture.at(x, y);
        for (int j = 0; j < k; j++) {
            *out++ = p;
        }
    }
}

// Fills the rectangle of the surface with the picture. At a whole scale k
// inside the surface each picture row is widened once and copied to the
// k - 1 rows under it; otherwise (below scale 1, or cut by the edge) every
// output pixel takes the picture pixel under its centre. True when anything
// was drawn.
bool scale_into(SDL_Surface* s, const Picture& picture, const Rect& to, std::vector<int>* source_column) {
    const SDL_Rect area = clipped(to, s->w, s->h);
    if (area.w == 0 || area.h == 0) {
        return false;
    }
    auto* const pixels = static_cast<uint8_t*>(s->pixels);
    const auto row_at = [&](int y) {
        return reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * s->pitch) + area.x;
    };
    const size_t row_bytes = static_cast<size_t>(area.w) * 4;

    const int k = to.w / picture.width;
    if (k >= 1 && to.w == k * picture.width && to.h == k * picture.height && area.w == to.w && area.h == to.h) {
        for (int y = 0; y < picture.height; y++) {
            uint32_t* const first = row_at(to.y + y * k);
            widen_row(picture, y, k, first);
            for (int j = 1; j < k; j++) {
                std::memcpy(row_at(to.y + y * k + j), first, row_bytes);
            }
        }
        return true;
    }

    source_column->resize(static_cast<size_t>(area.w));
    for (int i = 0; i < area.w; i++) {
        const int64_t x = area.x + i - to.x;
        (*source_column)[static_cast<size_t>(i)] =
            static_cast<int>(std::min<int64_t>(picture.width - 1, (2 * x + 1) * picture.width / (2 * to.w)));
    }
    const uint32_t* previous = nullptr;
    int previous_row = -1;
    for (int y = area.y; y < area.y + area.h; y++) {
        const int64_t dy = y - to.y;
        const int row =
            static_cast<int>(std::min<int64_t>(picture.height - 1, (2 * dy + 1) * picture.height / (2 * to.h)));
        uint32_t* const out = row_at(y);
        if (row == previous_row) {
            std::memcpy(out, previous, row_bytes);
            continue;
        }
        for (int i = 0; i < area.w; i++) {
            out[i] = picture.at((*source_column)[static_cast<size_t>(i)], row);
        }
        previous = out;
        previous_row = row;
    }
    return true;
}

// Pixels of 3 bytes (red, green and blue at the offsets given) as 32-bit
// pixels with the colours at those shifts.
template <int red, int green, int blue>
void convert_pixels(const uint8_t* bytes, int count, int red_shift, int green_shift, int blue_shift, uint32_t alpha,
                    uint32_t* out) {
    constexpr bool bgr = red == 2 && green == 1 && blue == 0;
    constexpr bool rgb = red == 0 && green == 1 && blue == 2;
    int done = 0;
    if ((bgr || rgb) && SDL_BYTEORDER == SDL_LIL_ENDIAN && red_shift == 16 && green_shift == 8 && blue_shift == 0) {
        // X11's usual 32-bit format: each pixel one little-endian load of
        // four bytes, the fourth being the next pixel's; the last pixel
        // goes the slow way below, so nothing is read past the end.
        for (; done < count - 1; done++) {
            uint32_t v;
            std::memcpy(&v, bytes + 3 * done, 4);
            if constexpr (rgb) {
                v = SDL_Swap32(v) >> 8;
            }
            out[done] = (v & 0xFFFFFFu) | alpha;
        }
    }
    for (int i = done; i < count; i++) {
        const uint8_t* p = bytes + 3 * i;
        out[i] = static_cast<uint32_t>(p[red]) << red_shift | static_cast<uint32_t>(p[green]) << green_shift |
                 static_cast<uint32_t>(p[blue]) << blue_shift | alpha;
    }
}

}  // namespace

bool SurfaceView::open(SDL_Window* window) {
    window_ = window;
    whole_ = true;
    sent_top_.clear();
    sent_bottom_.clear();
    return surface() != nullptr;
}

// The window's surface, which SDL makes anew after a resize; null when
// there is none or its pixels are not 32-bit RGB with 8 bits a colour.
SDL_Surface* SurfaceView::surface() {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (s == nullptr) {
        return nullptr;
    }
    const SDL_PixelFormat* f = s->format;
    if (f->BytesPerPixel != 4 || f->Rloss != 0 || f->Gloss != 0 || f->Bloss != 0) {
        return nullptr;
    }
    red_shift_ = f->Rshift;
    green_shift_ = f->Gshift;
    blue_shift_ = f->Bshift;
    alpha_ = f->Amask;
    if (s->w != surface_w_ || s->h != surface_h_) {
        surface_w_ = s->w;
        surface_h_ = s->h;
        whole_ = true;
    }
    return s;
}

void SurfaceView::resize() { whole_ = true; }

void SurfaceView::clear(const Overlay& overlay) {
    SDL_Surface* s = surface();
    if (s == nullptr) {
        return;
    }
    SDL_FillRect(s, nullptr, black());
    if (!overlay.empty()) {
        if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) {
            return;
        }
        draw_overlay(s, overlay);
        if (SDL_MUSTLOCK(s)) {
            SDL_UnlockSurface(s);
        }
    }
    SDL_UpdateWindowSurface(window_);
    // Whatever comes next is drawn on black in full.
    whole_ = true;
}

void SurfaceView::draw_frames(SDL_Surface* s, const Placement& at) {
    const Rgb c = screen_frame_colour;
    const uint32_t dim = static_cast<uint32_t>(c.r) << red_shift_ | static_cast<uint32_t>(c.g) << green_shift_ |
                         static_cast<uint32_t>(c.b) << blue_shift_ | alpha_;
    for (const Rect& r : {at.top, at.bottom}) {
        SDL_Rect lines[4] = {{r.x - 1, r.y - 1, r.w + 2, 1},
                             {r.x - 1, r.y + r.h, r.w + 2, 1},
                             {r.x - 1, r.y, 1, r.h},
                             {r.x + r.w, r.y, 1, r.h}};
        SDL_FillRects(s, lines, 4, dim);
    }
}

namespace {

// One colour of two pixels in the surface's format, mixed by an 8-bit
// weight: a * wa + b * (255 - wa), rounded.
uint32_t mix(uint32_t a, uint32_t b, uint32_t wa, int shift) {
    const uint32_t ca = (a >> shift) & 0xFFu, cb = (b >> shift) & 0xFFu;
    return ((ca * wa + cb * (255 - wa) + 127) / 255) << shift;
}

}  // namespace

void SurfaceView::draw_overlay(SDL_Surface* s, const Overlay& overlay) {
    auto* const pixels = static_cast<uint8_t*>(s->pixels);
    const auto row_at = [&](int y) { return reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * s->pitch); };
    if (overlay.dimmed) {
        // Black over everything, as the renderer blends it.
        constexpr uint32_t kept = 255 - dimming;
        for (int y = 0; y < s->h; y++) {
            uint32_t* row = row_at(y);
            for (int x = 0; x < s->w; x++) {
                const uint32_t p = row[x];
                row[x] =
                    mix(p, 0, kept, red_shift_) | mix(p, 0, kept, green_shift_) | mix(p, 0, kept, blue_shift_) | alpha_;
            }
        }
    }
    for (const auto& [panel, to] : overlay.panels) {
        const SDL_Rect area = clipped(to, s->w, s->h);
        if (panel->w == 0 || to.w <= 0 || to.h <= 0) {
            continue;
        }
        for (int y = area.y; y < area.y + area.h; y++) {
            const int py = static_cast<int>(static_cast<int64_t>(y - to.y) * panel->h / to.h);
            uint32_t* row = row_at(y);
            for (int x = area.x; x < area.x + area.w; x++) {
                const int px = static_cast<int>(static_cast<int64_t>(x - to.x) * panel->w / to.w);
                const uint8_t* c = &panel->rgba[(static_cast<size_t>(py) * panel->w + px) * 4];
                const uint32_t over = static_cast<uint32_t>(c[0]) << red_shift_ |
                                      static_cast<uint32_t>(c[1]) << green_shift_ |
                                      static_cast<uint32_t>(c[2]) << blue_shift_;
                const uint32_t p = row[x];
                row[x] = mix(over, p, c[3], red_shift_) | mix(over, p, c[3], green_shift_) |
                         mix(over, p, c[3], blue_shift_) | alpha_;
            }
        }
    }
}

void SurfaceView::present(const Placement& at, const uint8_t* top, const uint8_t* bottom_rgb, const Overlay& overlay) {
    SDL_Surface* s = surface();
    if (s == nullptr) {
        return;
    }
    if (!overlay.empty() || overlaid_) {
        whole_ = true;
    }
    overlaid_ = !overlay.empty();
    if (!same_rect(at.top, placed_.top) || !same_rect(at.bottom, placed_.bottom)) {
        placed_ = at;
        whole_ = true;
    }
    const size_t bottom_size = static_cast<size_t>(bottom_width) * bottom_height * 3;
    const bool top_changed = whole_ || sent_top_.empty() || std::memcmp(top, sent_top_.data(), top_buffer_size) != 0;
    const bool bottom_changed =
        whole_ || sent_bottom_.empty() || std::memcmp(bottom_rgb, sent_bottom_.data(), bottom_size) != 0;
    if (!top_changed && !bottom_changed) {
        return;
    }
    if (whole_) {
        SDL_FillRect(s, nullptr, black());
        draw_frames(s, at);
    }
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) {
        return;
    }
    SDL_Rect sent[2];
    int count = 0;
    if (top_changed) {
        // The framebuffer's columns run from the bottom row up, in BGR.
        top_pixels_.resize(static_cast<size_t>(top_width) * top_height);
        convert_pixels<2, 1, 0>(top, top_width * top_height, red_shift_, green_shift_, blue_shift_, alpha_,
                                top_pixels_.data());
        const Picture picture{top_pixels_.data() + (top_height - 1), top_height, -1, top_width, top_height};
        if (scale_into(s, picture, at.top, &source_column_)) {
            sent[count++] = clipped(at.top, s->w, s->h);
        }
        sent_top_.assign(top, top + top_buffer_size);
    }
    if (bottom_changed) {
        bottom_pixels_.resize(static_cast<size_t>(bottom_width) * bottom_height);
        convert_pixels<0, 1, 2>(bottom_rgb, bottom_width * bottom_height, red_shift_, green_shift_, blue_shift_, alpha_,
                                bottom_pixels_.data());
        const Picture picture{bottom_pixels_.data(), 1, bottom_width, bottom_width, bottom_height};
        if (scale_into(s, picture, at.bottom, &source_column_)) {
            sent[count++] = clipped(at.bottom, s->w, s->h);
        }
        sent_bottom_.assign(bottom_rgb, bottom_rgb + bottom_size);
    }
    if (overlaid_) {
        draw_overlay(s, overlay);
    }
    if (SDL_MUSTLOCK(s)) {
        SDL_UnlockSurface(s);
    }
    if (whole_) {
        SDL_UpdateWindowSurface(window_);
    } else if (count > 0) {
        SDL_UpdateWindowSurfaceRects(window_, sent, count);
    }
    whole_ = false;
}

}  // namespace host
