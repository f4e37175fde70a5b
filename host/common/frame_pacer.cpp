#include "host/common/frame_pacer.h"

#include <time.h>

namespace host {

namespace {

// Further behind than this (a stalled process, a debugger) the count starts
// afresh instead of running the missed frames back to back.
constexpr uint64_t most_frames_behind = 3;

}  // namespace

int64_t frame_offset_ns(uint64_t n) {
    const unsigned __int128 ns =
        static_cast<unsigned __int128>(n) * display_rate_denominator * 1000000000u / display_rate_numerator;
    return static_cast<int64_t>(ns);
}

int64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t FramePacer::next_due(int64_t now_ns) {
    if (started_) {
        frame_++;
        const int64_t due = start_ns_ + frame_offset_ns(frame_);
        if (now_ns - due <= frame_offset_ns(most_frames_behind)) {
            return due;
        }
    }
    started_ = true;
    start_ns_ = now_ns;
    frame_ = 0;
    return now_ns;
}

void FramePacer::restart() { started_ = false; }

}  // namespace host
