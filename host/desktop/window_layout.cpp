/*
 * Works out where both screens land in an output of a given size. A layout is first set out at
 * scale 1, and its overall size comes from that. scale_in fits this size into the room, then
 * place_screens multiplies the scale 1 rectangles by the result and centres them. No state is kept
 * between calls, so their order does not matter.
 */
#include "host/desktop/window_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/screens.h"

namespace host {

using platform::bottom_height;
using platform::bottom_width;
using platform::top_height;
using platform::top_width;

namespace {

// Both screens at scale 1.
Placement unit_placement(Layout layout) {
    switch (layout) {
        case Layout::Side: return {{0, 0, top_width, top_height}, {top_width, 0, bottom_width, bottom_height}, 1.0};
        case Layout::Large:
            return {{0, 0, 2 * top_width, 2 * top_height},
                    {2 * top_width, (2 * top_height - bottom_height) / 2, bottom_width, bottom_height},
                    1.0};
        case Layout::Stacked: break;
    }
    return {
        {0, 0, top_width, top_height}, {(top_width - bottom_width) / 2, top_height, bottom_width, bottom_height}, 1.0};
}

// Rounds the edges, not the width and height, so that screens touching at scale 1 still touch:
// both round the same number. At s = 1.5 two neighbours 3 wide get edges 0, 5 and 9, so widths 5
// and 4; rounding each 4.5 by itself would add up to 10.
Rect scaled(const Rect& r, double s, int ox, int oy) {
    const int x0 = ox + static_cast<int>(std::lround(s * r.x));
    const int y0 = oy + static_cast<int>(std::lround(s * r.y));
    const int x1 = ox + static_cast<int>(std::lround(s * (r.x + r.w)));
    const int y1 = oy + static_cast<int>(std::lround(s * (r.y + r.h)));
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

Size layout_size(Layout layout) {
    const Placement unit = unit_placement(layout);
    return {std::max(unit.top.x + unit.top.w, unit.bottom.x + unit.bottom.w),
            std::max(unit.top.y + unit.top.h, unit.bottom.y + unit.bottom.h)};
}

Layout next_layout(Layout layout) {
    switch (layout) {
        case Layout::Stacked: return Layout::Side;
        case Layout::Side: return Layout::Large;
        case Layout::Large: break;
    }
    return Layout::Stacked;
}

double scale_in(Layout layout, int room_w, int room_h, Scaling scaling) {
    // A room without area gives 0, which place_screens turns into empty rectangles.
    if (room_w <= 0 || room_h <= 0) {
        return 0.0;
    }
    const Size unit = layout_size(layout);
    const double fit = std::min(static_cast<double>(room_w) / unit.w, static_cast<double>(room_h) / unit.h);
    const double whole = std::floor(fit);
    // Whole-number scales keep every screen pixel the same size; below
    // scale 1 that cannot be had, so the picture just fits.
    if (whole < 1 || scaling == Scaling::Fit) {
        return fit;
    }
    // With a fit of 2.3, whole is 2, above 0.85 * 2.3 = 1.955, so Auto takes 2. With a fit of 1.9,
    // whole is 1, below 1.615, so Auto keeps 1.9.
    if (scaling == Scaling::Whole || whole >= auto_whole_share * fit) {
        return whole;
    }
    return fit;
}

Placement place_screens(Layout layout, int output_w, int output_h, Scaling scaling) {
    const double s = scale_in(layout, output_w, output_h, scaling);
    if (s <= 0) {
        return {{0, 0, 0, 0}, {0, 0, 0, 0}, 0.0, layout};
    }
    const Size unit = layout_size(layout);
    const int ox = (output_w - static_cast<int>(std::lround(s * unit.w))) / 2;
    const int oy = (output_h - static_cast<int>(std::lround(s * unit.h))) / 2;
    const Placement unit_screens = unit_placement(layout);
    return {scaled(unit_screens.top, s, ox, oy), scaled(unit_screens.bottom, s, ox, oy), s, layout};
}

Rect layout_area(const Placement& at) {
    const int x0 = std::min(at.top.x, at.bottom.x), y0 = std::min(at.top.y, at.bottom.y);
    const int x1 = std::max(at.top.x + at.top.w, at.bottom.x + at.bottom.w);
    const int y1 = std::max(at.top.y + at.top.h, at.bottom.y + at.bottom.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

int fitting_scale(Layout layout, int wanted, int available_w, int available_h) {
    const Size unit = layout_size(layout);
    int scale = wanted;
    // Steps down until both sides fit, but stops at 1 even where that is still too big.
    while (scale > 1 && (scale * unit.w > available_w || scale * unit.h > available_h)) {
        scale--;
    }
    return std::max(scale, 1);
}

}  // namespace host
