// Frame pacing at the handheld's rate: frame n due at start + n periods,
// exact to the nanosecond for every frame count, in 64-bit arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/common/run/frame_pacer.h"

namespace {

using host::frame_offset_ns;
using host::FramePacer;

TEST(FramePacer, HandheldRateWithoutDrift) {
    EXPECT_EQ(frame_offset_ns(0), 0);
    // 1 / 59.8261... s = 16.71368087... ms
    EXPECT_EQ(frame_offset_ns(1), 16713680);
    EXPECT_EQ(frame_offset_ns(3), 50141042);
    // 268111856 / 4481136 = 16756991 / 280071 Hz exactly: 16756991 frames
    // last 280071 s to the nanosecond, however many frames came before.
    EXPECT_EQ(frame_offset_ns(16756991), 280071LL * 1000000000);
    EXPECT_EQ(frame_offset_ns(2 * 16756991ull), 2 * 280071LL * 1000000000);
    // Near the last frame whose offset fits: 551e9 * 280071e9 / 16756991 =
    // 9209238162149755883.9..., worked out by hand.
    EXPECT_EQ(frame_offset_ns(551000000000ull), 9209238162149755883LL);

    FramePacer pacer;
    const int64_t start = 5'000'000'000;
    EXPECT_EQ(pacer.next_due(start), start) << "the first frame at once";
    int64_t due = 0;
    for (uint64_t n = 1; n <= 36000; n++) {  // ten minutes, each frame woken a little late
        due = pacer.next_due(due == 0 ? start + 1000 : due + 200000);
    }
    EXPECT_EQ(due, start + frame_offset_ns(36000));
}

TEST(FramePacer, StartsAfreshWhenFarBehindOrHeld) {
    FramePacer pacer;
    const int64_t start = 1'000'000'000;
    pacer.next_due(start);
    EXPECT_EQ(pacer.next_due(start + 3 * frame_offset_ns(1)), start + frame_offset_ns(1))
        << "two frames behind: catch up";
    const int64_t late = start + 100 * frame_offset_ns(1);
    EXPECT_EQ(pacer.next_due(late), late) << "far behind: no burst of frames";
    EXPECT_EQ(pacer.next_due(late), late + frame_offset_ns(1));
    pacer.restart();
    EXPECT_EQ(pacer.next_due(late + 7), late + 7);
}

#ifdef __SIZEOF_INT128__
// The whole product in 128 bits, as the pacer once computed it, taken to 64
// bits the same way.
int64_t full_product_ns(uint64_t n) {
    const unsigned __int128 ns =
        static_cast<unsigned __int128>(n) * host::display_rate_denominator * 1000000000u / host::display_rate_numerator;
    return static_cast<int64_t>(static_cast<uint64_t>(ns));
}

// Every count up to a few periods, both sides of each multiple of the
// period's denominator, powers of two and their neighbours up to 2^64 - 1,
// and random counts of every size.
TEST(FramePacer, SameAsTheFullProductForEveryCount) {
    std::vector<uint64_t> counts;
    for (uint64_t n = 0; n < 200000; n++) {
        counts.push_back(n);
    }
    for (uint64_t k = 1; k < 1000; k++) {
        for (uint64_t n : {k * 16756991 - 1, k * 16756991, k * 16756991 + 1}) {
            counts.push_back(n);
        }
    }
    for (int bit = 1; bit < 64; bit++) {
        const uint64_t power = uint64_t{1} << bit;
        counts.insert(counts.end(), {power - 1, power, power + 1});
    }
    counts.push_back(UINT64_MAX);
    std::mt19937_64 random(24);
    for (int i = 0; i < 200000; i++) {
        counts.push_back(random() >> (i % 64));
    }
    for (uint64_t n : counts) {
        ASSERT_EQ(frame_offset_ns(n), full_product_ns(n)) << "frame " << n;
    }
}
#endif

}  // namespace
