/*
 * Maps a pointer in output pixels to the bottom screen and latches touches for a read once a
 * frame. A press decides whether the stroke counts at all, and moves are followed only if it does.
 * pending_ carries a touch over to the next read even when the release comes first.
 */
#include "host/common/input/stylus.h"

#include <algorithm>

#include "platform/screens.h"

namespace host {

using platform::bottom_height;
using platform::bottom_width;

bool touch_point(const Rect& bottom, double x, double y, uint16_t* px, uint16_t* py) {
    const double dx = x - bottom.x;
    const double dy = y - bottom.y;
    // Written as a negated test so that a NaN coordinate, which fails these comparisons, is
    // refused too.
    if (bottom.w <= 0 || bottom.h <= 0 || !(dx >= 0 && dx < bottom.w && dy >= 0 && dy < bottom.h)) {
        return false;
    }
    *px = static_cast<uint16_t>(std::min(bottom_width - 1, static_cast<int>(dx * bottom_width / bottom.w)));
    *py = static_cast<uint16_t>(std::min(bottom_height - 1, static_cast<int>(dy * bottom_height / bottom.h)));
    return true;
}

void Stylus::press(const Rect& bottom, double x, double y) {
    held_ = touch_point(bottom, x, y, &px_, &py_);
    on_screen_ = held_;
    // An unread tap stays pending when the next press misses the screen, and keeps its place,
    // since touch_point writes no position on a miss.
    pending_ = pending_ || held_;
}

void Stylus::move(const Rect& bottom, double x, double y) {
    if (!held_) {
        return;
    }
    uint16_t px = 0, py = 0;
    const bool was_on_screen = on_screen_;
    on_screen_ = touch_point(bottom, x, y, &px, &py);
    if (on_screen_) {
        px_ = px;
        py_ = py;
        // Coming back onto the screen is a new touch: a frame must see it.
        pending_ = pending_ || !was_on_screen;
    }
}

void Stylus::release() { held_ = on_screen_ = false; }

void Stylus::lift() { held_ = on_screen_ = pending_ = false; }

bool Stylus::read(uint16_t* px, uint16_t* py) {
    const bool touched = (held_ && on_screen_) || pending_;
    pending_ = false;
    *px = touched ? px_ : 0;
    *py = touched ? py_ : 0;
    return touched;
}

}  // namespace host
