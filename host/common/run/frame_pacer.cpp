#include "host/common/run/frame_pacer.h"

#include <time.h>

#include <numeric>

namespace host {

namespace {

// Further behind than this (a stalled process, a debugger) the count starts
// afresh instead of running the missed frames back to back.
constexpr uint64_t most_frames_behind = 3;

}  // namespace

// A frame lasts period_ns / period_parts ns: denominator * 10^9 / numerator
// in lowest terms (for the handheld's rate 280071 * 10^9 / 16756991, its
// terms sharing only 16), which is frame_ns whole nanoseconds and
// frame_ns_part parts. n * period_ns / period_parts then goes in 64 bits,
// which 32-bit targets have: with n = q * period_parts + r, that is
// n * frame_ns + q * frame_ns_part + r * frame_ns_part / period_parts, and
// r * frame_ns_part < period_parts^2, under 2^64 for every rate the hosts
// pace at (period_parts below 2^32). The first two terms wrap as the 64-bit
// result of the whole product would.
int64_t frame_offset_ns(uint64_t n, FrameRate rate) {
    const uint64_t whole = rate.denominator * 1000000000u;
    const uint64_t gcd = std::gcd(whole, rate.numerator);
    const uint64_t period_ns = whole / gcd;
    const uint64_t period_parts = rate.numerator / gcd;
    const uint64_t frame_ns = period_ns / period_parts;
    const uint64_t frame_ns_part = period_ns % period_parts;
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
        const int64_t due = start_ns_ + frame_offset_ns(frame_, rate_);
        if (now_ns - due <= frame_offset_ns(most_frames_behind, rate_)) {
            return due;
        }
    }
    started_ = true;
    start_ns_ = now_ns;
    frame_ = 0;
    return now_ns;
}

void FramePacer::restart() { started_ = false; }

void FramePacer::set_rate(FrameRate rate) {
    if (rate.numerator != rate_.numerator || rate.denominator != rate_.denominator) {
        rate_ = rate;
        restart();
    }
}

}  // namespace host
