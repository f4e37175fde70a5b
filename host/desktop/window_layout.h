// Where the two screens go in the window, and which bottom-screen pixel a
// point of the window is. Pure arithmetic, so it can be tested without a
// display.
#pragma once

#include <cstdint>

#include "host/native/options.h"

namespace platform {

// A rectangle in output pixels.
struct Rect {
    int x, y, w, h;
};

struct Size {
    int w, h;
};

struct Placement {
    Rect top;
    Rect bottom;
    // Output pixels per screen pixel of the layout's unit size (for the large
    // layout the top screen has two of those per pixel).
    double scale;
};

// The layout at scale 1: the top screen above the bottom one, centred;
// side by side; or the top screen doubled with the bottom one beside it,
// centred in height.
Size layout_size(Layout layout);
// F10 goes through the layouts in this order.
Layout next_layout(Layout layout);
// The screens in an output of the given size on a black surround: the
// largest whole-number scale that fits, or, when not even scale 1 fits, the
// largest fraction that does; centred either way.
Placement place_screens(Layout layout, int output_w, int output_h);
// The largest whole scale up to `wanted`, at least 1, at which the layout
// fits in the available area (the desktop, for the first window size).
int fitting_scale(Layout layout, int wanted, int available_w, int available_h);
// The bottom-screen pixel under the output point (x, y); false when the
// point is not on the bottom screen.
bool touch_point(const Rect& bottom, double x, double y, uint16_t* px, uint16_t* py);

// The stylus as driven by one pointer (the mouse, or the first finger):
// down while the press that began on the bottom screen is held and the
// pointer is on it; leaving the screen lifts it, coming back puts it down.
// A press and release between two frames still gives one frame of touch.
class Stylus {
public:
    void press(const Rect& bottom, double x, double y);
    void move(const Rect& bottom, double x, double y);
    void release();
    // Focus lost: lifted at once, the pending touch too.
    void lift();
    // Called once per frame: whether it touches and where.
    bool read(uint16_t* px, uint16_t* py);

private:
    bool held_ = false;       // the press began on the bottom screen
    bool on_screen_ = false;  // the pointer is on it now
    bool pending_ = false;    // a touch that has not been read yet
    uint16_t px_ = 0, py_ = 0;
};

}  // namespace platform
