// Where the two screens go in the window, and which bottom-screen pixel a
// point of the window is. Pure arithmetic, so it can be tested without a
// display.
#pragma once

#include <cstdint>

#include "host/common/input/stylus.h"
#include "host/desktop/window_config.h"

namespace host {

struct Size {
    int w, h;
};

struct Placement {
    Rect top;
    Rect bottom;
    // Output pixels per screen pixel of the layout's unit size (for the large
    // layout the top screen has two of those per pixel).
    double scale;
    Layout layout = Layout::Stacked;
};

// The layout at scale 1: the top screen above the bottom one, centred;
// side by side; or the top screen doubled with the bottom one beside it,
// centred in height.
Size layout_size(Layout layout);
// F10 goes through the layouts in this order.
Layout next_layout(Layout layout);
// Auto scaling takes the largest whole-number scale where it uses at least
// this share of the room (in width or height, whichever bounds it), as the
// web page does.
constexpr double auto_whole_share = 0.85;
// The scale of the layout in a room of the given size. Whole: the largest
// whole-number scale that fits, or, when not even scale 1 fits, the largest
// fraction that does. Fit: the largest scale that fits, whole or not.
// Auto: whole where that uses most of the room, else fit.
double scale_in(Layout layout, int room_w, int room_h, Scaling scaling);
// The screens in an output of the given size on a black surround, centred,
// at that scale.
Placement place_screens(Layout layout, int output_w, int output_h, Scaling scaling = Scaling::Whole);
// The rectangle the layout takes up in a placement: around both screens.
Rect layout_area(const Placement& at);
// The largest whole scale up to `wanted`, at least 1, at which the layout
// fits in the available area (the desktop, for the first window size).
int fitting_scale(Layout layout, int wanted, int available_w, int available_h);

}  // namespace host
