// Touch from a gamepad: a pointer on the bottom screen that the right stick
// moves and the right trigger touches with, so that a pad player reaches
// the tap areas (restart, "break the game", the settings' signs). The
// pointer button (the right stick's click by default) turns it on and off;
// while it is on, the right stick and the right trigger are no C-stick and
// no ZR. It is shown over the bottom screen while on.
#pragma once

#include <cstdint>
#include <vector>

#include "host/common/input/pad_map.h"

namespace host {

class PadPointer {
public:
    // At most this many bottom-screen pixels a frame, the stick all the way.
    static constexpr double fastest = 5.0;

    void toggle();
    bool on() const { return on_; }
    // Called once per frame with every pad's axes: moves the pointer by the
    // right sticks and touches while a right trigger is pulled. The axes
    // come back as the game reads them (with the right stick and trigger at
    // rest while the pointer is on).
    std::vector<PadAxes> step(std::vector<PadAxes> pads);
    // Whether the pointer touches, and where (bottom-screen pixels).
    bool read(uint16_t* px, uint16_t* py) const;
    // Focus lost: the pointer stays, lifted.
    void lift() { touching_ = false; }

private:
    bool on_ = false;
    bool touching_ = false;
    double x_ = 160, y_ = 120;
};

}  // namespace host
