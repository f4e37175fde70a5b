/*
 * Answers each read with the bits of the sources still held, from a small unordered table, joined
 * with those gathered since the last read.
 */
#include "host/common/input/key_latch.h"

namespace host {

void KeyLatch::press(int64_t source, uint32_t keys) {
    if (keys == 0) {
        return;
    }
    pressed_since_read_ |= keys;
    for (int i = 0; i < held_count_; i++) {
        if (held_[i].source == source) {
            held_[i].keys = keys;
            return;
        }
    }
    // When the table is full the press still reaches the next read through pressed_since_read_,
    // but is not held beyond it.
    if (held_count_ < max_held) {
        held_[held_count_++] = Held{source, keys};
    }
}

void KeyLatch::release(int64_t source) {
    for (int i = 0; i < held_count_; i++) {
        if (held_[i].source == source) {
            // The last entry fills the gap, so the first held_count_ entries stay the live ones.
            held_[i] = held_[--held_count_];
            return;
        }
    }
}

void KeyLatch::release_all() {
    held_count_ = 0;
    pressed_since_read_ = 0;
}

uint32_t KeyLatch::read() {
    uint32_t keys = pressed_since_read_;
    for (int i = 0; i < held_count_; i++) {
        keys |= held_[i].keys;
    }
    pressed_since_read_ = 0;
    return keys;
}

}  // namespace host
