// The held keys of a keyboard, shared by the desktop window and the web
// page. Each physical key (a source, by whatever code the host names it)
// stands for some key bits; several can stand for the same bit (A and
// Space), so a bit stays held until the last of its keys is up. A key
// pressed and released between two frames is still seen in one frame.
#pragma once

#include <cstdint>

namespace host {

class KeyLatch {
public:
    // A key went down standing for these key bits (a repeat changes nothing).
    void press(int64_t source, uint32_t keys);
    void release(int64_t source);
    // Focus lost: everything up at once, presses not yet read too.
    void release_all();
    // Called once per frame: the keys held, and those pressed since the last
    // call.
    uint32_t read();

private:
    struct Held {
        int64_t source;
        uint32_t keys;
    };
    // More keys held at once than this are not taken.
    static constexpr int max_held = 32;
    Held held_[max_held] = {};
    int held_count_ = 0;
    uint32_t pressed_since_read_ = 0;
};

}  // namespace host
