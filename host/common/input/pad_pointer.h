// Touch from a gamepad or the keyboard: a pointer on the bottom screen that
// the right stick (or the arrow keys, where the host gives them) moves and
// the right trigger (or a touch key) touches with, so that a player without
// a mouse or a finger reaches the tap areas (restart, "break the game", the
// settings' signs). The pointer button (the right stick's click by default)
// turns it on and off; while it is on, the right stick and the right
// trigger are no C-stick and no ZR, and the arrow keys no D-pad. It is
// shown over the bottom screen while on.
#pragma once

#include <cstdint>
#include <vector>

#include "host/common/input/pad_map.h"

namespace host {

// The keys held that stand for the stick and the trigger: -1, 0 or 1 on
// each axis (an arrow key held is the stick all the way) and the touch key.
struct PointerKeys {
    int x = 0, y = 0;
    bool touch = false;
};

class PadPointer {
public:
    // At most this many bottom-screen pixels a frame, the stick all the way.
    static constexpr double fastest = 5.0;

    void toggle();
    bool on() const { return on_; }
    using Keys = PointerKeys;
    // Called once per frame with every pad's axes: moves the pointer by the
    // right sticks and the keys, and touches while a right trigger is pulled
    // or the touch key held. The axes come back as the game reads them (with
    // the right stick and trigger at rest while the pointer is on).
    std::vector<PadAxes> step(std::vector<PadAxes> pads, Keys keys = {});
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
