// Edge detection of the input scan: what keys_down and read_touch report
// frame by frame for a sequence of held readings.
#include <gtest/gtest.h>

#include <vector>

#include "host/common/run/session.h"
#include "platform/input.h"

namespace {

using namespace platform;

// Runs tables of held readings through the input scan. A Case is a sequence of Frames that starts
// from platform_reset; each Frame goes through input_feed, and keys_down and read_touch are then
// compared with what the Frame expects. The order of Frames in a Case matters, because whether a
// key is new depends on the reading before it.
struct Frame {
    HeldInput held;
    uint32_t newly_pressed;
    uint16_t px, py;  // what read_touch gives
};

struct Case {
    const char* name;
    std::vector<Frame> frames;
};

HeldInput keys(uint32_t k) { return {k, false, 0, 0}; }
HeldInput stylus(uint16_t x, uint16_t y, uint32_t k = 0) { return {k, true, x, y}; }

TEST(Input, NewlyPressedOnlyInTheFirstFrameDown) {
    const Case cases[] = {
        {"a key held at start counts in frame 1", {{keys(KEY_A), KEY_A, 0, 0}}},
        {"holding gives one press; release and press again gives another",
         {{keys(KEY_A), KEY_A, 0, 0},
          {keys(KEY_A), 0, 0, 0},
          {keys(KEY_A), 0, 0, 0},
          {keys(0), 0, 0, 0},
          {keys(KEY_A), KEY_A, 0, 0}}},
        {"a second key joining a held one",
         {{keys(KEY_A), KEY_A, 0, 0}, {keys(KEY_A | KEY_B), KEY_B, 0, 0}, {keys(KEY_B), 0, 0, 0}}},
        {"keys pressed together",
         {{keys(0), 0, 0, 0}, {keys(KEY_START | KEY_A | KEY_CPAD_UP), KEY_START | KEY_A | KEY_CPAD_UP, 0, 0}}},
        {"touch sets bit 20 in its first frame; the point follows; (0, 0) after lift-off",
         {{stylus(100, 50), KEY_TOUCH, 100, 50},
          {stylus(101, 52), 0, 101, 52},
          {stylus(319, 239), 0, 319, 239},
          {keys(0), 0, 0, 0},
          {stylus(7, 8), KEY_TOUCH, 7, 8}}},
        {"touch and a key in the same frame",
         {{stylus(30, 40, KEY_Y), KEY_Y | KEY_TOUCH, 30, 40}, {stylus(30, 40, KEY_Y), 0, 30, 40}}},
        {"a point without the stylus down is no touch", {{HeldInput{0, false, 55, 66}, 0, 0, 0}}},
        {"bit 20 comes only from the stylus, never from the key reading",
         {{keys(KEY_TOUCH), 0, 0, 0}, {stylus(1, 1, KEY_TOUCH), KEY_TOUCH, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a key held at the end of one case would not be new in the next: the first
        // case ends with KEY_A held, and the second expects KEY_A as a press in its frame 1.
        platform_reset();
        int number = 1;
        for (const Frame& f : c.frames) {
            SCOPED_TRACE(::testing::Message() << "frame " << number++);
            EXPECT_EQ(input_feed(f.held), f.newly_pressed);
            EXPECT_EQ(keys_down(), f.newly_pressed);
            // No frame expects 9999, so a read_touch that left its outputs unwritten would fail
            // even where (0, 0) is expected.
            uint16_t px = 9999, py = 9999;
            read_touch(&px, &py);
            EXPECT_EQ(px, f.px);
            EXPECT_EQ(py, f.py);
        }
    }
    host::session_reset();
}

}  // namespace
