#include "host/common/frame_pacer.h"

#include <time.h>

#include <numeric>

namespace host {

namespace {

// A frame lasts period_ns / period_parts ns: denominator * 10^9 / numerator
// in lowest terms, 280071 * 10^9 / 16756991 (the rate's terms share only
// 16). That is frame_ns whole nanoseconds and frame_ns_part parts.
constexpr uint64_t rate_gcd = std::gcd(display_rate_denominator * 1000000000u, display_rate_numerator);
constexpr uint64_t period_ns = display_rate_denominator * 1000000000u / rate_gcd;
constexpr uint64_t period_parts = display_rate_numerator / rate_gcd;
static_assert(period_ns == 280071000000000u && period_parts == 16756991u);
constexpr uint64_t frame_ns = period_ns / period_parts;
constexpr uint64_t frame_ns_part = period_ns % period_parts;

// Further behind than this (a stalled process, a debugger) the count starts
// afresh instead of running the missed frames back to back.
constexpr uint64_t most_frames_behind = 3;

}  // namespace

// n * period_ns / period_parts in 64 bits, which 32-bit targets have: with
// n = q * period_parts + r, that is n * frame_ns + q * frame_ns_part +
// r * frame_ns_part / period_parts, and r * frame_ns_part < 2^49. The first
// two terms wrap as the 64-bit result of the whole product would.
int64_t frame_offset_ns(uint64_t n) {
    const uint64_t q = n / period_parts;
    const uint64_t r = n % period_parts;
    return static_cast<int64_t>(n * frame_ns + q * frame_ns_part + r * frame_ns_part / period_parts);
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
