// Frame pacing at the handheld's display rate, 268111856 / 4481136 Hz
// (about 59.83), whatever the monitor's rate, or at another rate (a
// multiple of it while fast-forwarding, the display's own with vsync).
// Frame n is due at start + n * period, so rounding never adds up into
// drift.
#pragma once

#include <cstdint>

namespace host {

// Frames a second as a fraction.
struct FrameRate {
    uint64_t numerator, denominator;
};

constexpr uint64_t display_rate_numerator = 268111856;  // Hz * denominator
constexpr uint64_t display_rate_denominator = 4481136;
constexpr FrameRate handheld_rate = {display_rate_numerator, display_rate_denominator};

// Nanoseconds from frame 0 to frame n.
int64_t frame_offset_ns(uint64_t n, FrameRate rate = handheld_rate);
// The monotonic clock the pacing counts in, in nanoseconds.
int64_t monotonic_ns();

class FramePacer {
public:
    // Called at the start of every frame with the monotonic time: when that
    // frame is due. The first frame, and the first after restart(), is due
    // at once.
    int64_t next_due(int64_t now_ns);
    // Counts from the next frame afresh, after the game was held.
    void restart();
    // Paces at this rate from the next frame on (afresh when it changed).
    void set_rate(FrameRate rate);

private:
    bool started_ = false;
    int64_t start_ns_ = 0;
    uint64_t frame_ = 0;
    FrameRate rate_ = handheld_rate;
};

}  // namespace host
