// The --dump-frames request: lists of frames, ranges, open ranges and all,
// kept as ranges.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/common/output/frame_set.h"

namespace {

using host::FrameSet;

constexpr uint64_t top = std::numeric_limits<uint64_t>::max();

struct SetCase {
    const char* text;
    std::vector<uint64_t> in;
    std::vector<uint64_t> out;
};

TEST(FrameSet, HoldsWhatTheListNames) {
    const SetCase cases[] = {
        {"7", {7}, {1, 6, 8, top}},
        {"1,50,200", {1, 50, 200}, {2, 49, 51, 199, 201}},
        {"200,1,50,50", {1, 50, 200}, {2, 49, 51, 199, 201}},
        {"1-600", {1, 2, 300, 600}, {601, top}},
        {"100-", {100, 101, 1000000, top - 1, top}, {1, 99}},
        {"all", {1, 2, 1000000000, top}, {}},
        {"5,10-20,100-", {5, 10, 15, 20, 100, top}, {4, 6, 9, 21, 99}},
        {"3-3", {3}, {2, 4}},
        // Overlapping and touching ranges merge.
        {"10-20,15-30,31,40-,50-60", {10, 30, 31, 40, 55, 61, top}, {9, 32, 39}},
        {"18446744073709551615", {top}, {top - 1}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.text);
        FrameSet set;
        host::Error error;
        ASSERT_TRUE(FrameSet::parse(c.text, &set, &error)) << error.message;
        EXPECT_FALSE(set.empty());
        for (uint64_t f : c.in) {
            EXPECT_TRUE(set.contains(f)) << f;
        }
        for (uint64_t f : c.out) {
            EXPECT_FALSE(set.contains(f)) << f;
        }
    }
}

// The query behind "which requested frames were never reached": the first
// requested frame from a given one on.
TEST(FrameSet, FirstFrom) {
    FrameSet set;
    host::Error error;
    ASSERT_TRUE(FrameSet::parse("5,10-20,100-", &set, &error)) << error.message;
    const struct {
        uint64_t from;
        std::optional<uint64_t> first;
    } cases[] = {{1, 5}, {5, 5}, {6, 10}, {12, 12}, {21, 100}, {500, 500}, {top, top}};
    for (const auto& c : cases) {
        EXPECT_EQ(set.first_from(c.from), c.first) << c.from;
    }
    ASSERT_TRUE(FrameSet::parse("3,8-9", &set, &error)) << error.message;
    EXPECT_EQ(set.first_from(9), 9u);
    EXPECT_EQ(set.first_from(10), std::nullopt);
    EXPECT_TRUE(FrameSet{}.empty());
    EXPECT_EQ(FrameSet{}.first_from(1), std::nullopt);
}

// What a run that ended early never reached, in the list's own form: the
// frames asked for by number or by a closed range stay asked for even where
// they merge with an open range, and an open range that starts after the
// run is named by its start.
TEST(FrameSet, UnreachedKeepsWhatWasAsked) {
    const struct {
        const char* text;
        uint64_t last;
        const char* unreached;
    } cases[] = {
        {"1-3,4-", 1, "2-3,4-"},   {"1-3,4-", 3, "4-"},
        {"1-3,4-", 4, ""},         {"1-18446744073709551615", 1, "2-18446744073709551615"},
        {"1-10,5-", 3, "4-10,5-"}, {"1-10,5-", 7, "8-10"},
        {"3,1-", 1, "3"},          {"5,10-20,100-", 12, "13-20,100-"},
        {"5,10-20,100-", 200, ""}, {"100,200-300", 50, "100,200-300"},
        {"all", 0, "1-"},          {"all", 1, ""},
        {"2-4,3", 3, "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ending at " + std::to_string(c.last));
        FrameSet set;
        host::Error error;
        ASSERT_TRUE(FrameSet::parse(c.text, &set, &error)) << error.message;
        EXPECT_EQ(set.unreached_after(c.last), c.unreached);
    }
}

// A bad list leaves one line that names the option and the bad item.
TEST(FrameSet, BadListsNameTheItem) {
    const struct {
        const char* text;
        const char* named;
    } cases[] = {
        {"", "''"},
        {"junk", "'junk'"},
        {"0", "'0'"},
        {"0-5", "'0-5'"},
        {"1,,2", "''"},
        {"1,", "''"},
        {",1", "''"},
        {"-5", "'-5'"},
        {"-", "'-'"},
        {"5--", "'5--'"},
        {"1-2-3", "'1-2-3'"},
        {"1-x", "'1-x'"},
        {"ALL", "'ALL'"},
        {"all-", "'all-'"},
        {" 5", "' 5'"},
        {"20-10", "'20-10' ends before it starts"},
        {"99999999999999999999999", "'99999999999999999999999'"},
        {"1-99999999999999999999999", "'1-99999999999999999999999'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FrameSet set;
        host::Error error;
        EXPECT_FALSE(FrameSet::parse(c.text, &set, &error));
        EXPECT_EQ(error.message.rfind("--dump-frames: ", 0), 0u) << error.message;
        EXPECT_NE(error.message.find(c.named), std::string::npos) << error.message;
        EXPECT_EQ(error.message.find('\n'), std::string::npos) << error.message;
    }
}

}  // namespace
