/*
 * Keeps the key sets of the last two readings, from which new presses are worked out, and the
 * newer reading's touch point; each feed shifts the sets by one.
 */
#include "platform/input.h"

#include "platform/internal.h"

namespace platform {

namespace {

uint32_t held_before = 0;
uint32_t held_now = 0;
uint16_t touch_x = 0;
uint16_t touch_y = 0;

}  // namespace

void input_reset() {
    held_before = held_now = 0;
    touch_x = touch_y = 0;
}

uint32_t input_feed(const HeldInput& held) {
    held_before = held_now;
    // Only held.touched decides the touch bit; one set in held.keys is dropped.
    held_now = held.keys & ~KEY_TOUCH;
    if (held.touched) {
        held_now |= KEY_TOUCH;
        touch_x = held.px;
        touch_y = held.py;
    } else {
        touch_x = touch_y = 0;
    }
    // A held (1), then A and B (3): 3 & ~1 = 2, B alone.
    return held_now & ~held_before;
}

void scan_input() {
    HeldInput held{};
    port().read_input(&held);
    input_feed(held);
}

void read_touch(uint16_t* px, uint16_t* py) {
    *px = touch_x;
    *py = touch_y;
}

uint32_t keys_down() { return held_now & ~held_before; }

void input_save(Snapshot* out) {
    out->held_before = held_before;
    out->held_now = held_now;
    out->touch_x = touch_x;
    out->touch_y = touch_y;
}

// With both sets back, keys_down answers as it did at the save.
void input_restore(const Snapshot& in) {
    held_before = in.held_before;
    held_now = in.held_now;
    touch_x = in.touch_x;
    touch_y = in.touch_y;
}

}  // namespace platform
