/*
 * Moves a pointer kept in bottom-screen pixels by the summed speeds of keys and pads, and blanks
 * what it used in the axes it hands back.
 */
#include "host/common/input/pad_pointer.h"

#include <algorithm>

#include "platform/screens.h"

namespace host {

namespace {

// Past the threshold the pointer speeds up evenly to the stick's end.
double speed(int axis) {
    constexpr double travel = 32767.0 - axis_threshold;
    if (axis > axis_threshold) return PadPointer::fastest * std::min(1.0, (axis - axis_threshold) / travel);
    // At -32768 the ratio is 21768 / 21767, so the cap keeps this side from passing fastest.
    if (axis < -axis_threshold) return -PadPointer::fastest * std::min(1.0, (-axis - axis_threshold) / travel);
    return 0;
}

}  // namespace

void PadPointer::toggle() {
    on_ = !on_;
    touching_ = false;
}

std::vector<PadAxes> PadPointer::step(std::vector<PadAxes> pads, Keys keys) {
    if (!on_) {
        return pads;
    }
    double dx = fastest * keys.x, dy = fastest * keys.y;
    touching_ = keys.touch;
    for (PadAxes& axes : pads) {
        dx += speed(axes.right_x);
        dy += speed(axes.right_y);
        touching_ = touching_ || axes.trigger_right > axis_threshold;
        axes.right_x = axes.right_y = axes.trigger_right = 0;
    }
    // The inner clamp holds the keys and several pads together to fastest: a key at 5 and a stick
    // at 5 move 5, not 10. The outer one stops the pointer at the screen's edge.
    x_ = std::clamp(x_ + std::clamp(dx, -fastest, fastest), 0.0, platform::bottom_width - 1.0);
    y_ = std::clamp(y_ + std::clamp(dy, -fastest, fastest), 0.0, platform::bottom_height - 1.0);
    return pads;
}

bool PadPointer::read(uint16_t* px, uint16_t* py) const {
    *px = static_cast<uint16_t>(x_);
    *py = static_cast<uint16_t>(y_);
    return on_ && touching_;
}

}  // namespace host
