// Snapshots of the running game: long seeded random runs that reach every
// screen are snapshotted every few hundred frames; each snapshot, restored
// later and over a game that has moved on, must give the same frames (the
// top screen's bytes and the console's text) for the same input as the run
// that took it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "host/common/output/frame_output.h"
#include "host/common/run/snapshot.h"
#include "platform/port.h"
#include "platform/screens.h"
#include "stub_backend.h"
#include "test_support.h"

namespace {

using platform::HeldInput;

// One frame's input, made up in advance so that every run can replay it.
struct FrameInput {
    HeldInput held;
    uint64_t clock;
};

// What a presented frame showed.
struct Shown {
    uint64_t frame;
    uint32_t top_crc;
    uint32_t bottom_crc;
    std::string console;
    bool operator==(const Shown&) const = default;
};

// Episodes of play: waiting, flaps, the buttons of every page, taps on the
// break and restart texts and long holds on the settings signs, with a
// clock that jumps now and then. Never START, so the run goes on.
std::vector<FrameInput> random_input(uint64_t seed, size_t frames) {
    std::mt19937_64 random(seed);
    const auto below = [&random](uint64_t n) { return static_cast<uint16_t>(random() % n); };
    constexpr uint32_t buttons[] = {platform::KEY_A, platform::KEY_B, platform::KEY_X,
                                    platform::KEY_Y, platform::KEY_L, platform::KEY_DUP};
    std::vector<FrameInput> input;
    uint64_t clock = seed;
    while (input.size() < frames) {
        HeldInput held{};
        int length = 1 + below(30);
        switch (below(8)) {
            case 0: break;  // nothing held
            case 1:
            case 2: held.keys = buttons[below(6)], length = 1 + below(3); break;
            case 3: held = {0, true, below(320), static_cast<uint16_t>(216 + below(24))}; break;  // break text
            case 4: held = {0, true, below(320), static_cast<uint16_t>(below(240))}; break;
            case 5:  // a sign of a settings row, held
                held = {0, true, static_cast<uint16_t>((below(2) ? 168 : 120) + below(26)),
                        static_cast<uint16_t>(below(240))};
                length = 1 + below(120);
                break;
            default: held.keys = platform::KEY_A, length = 1; break;
        }
        if (below(50) == 0) clock += random();
        for (int i = 0; i < length; i++) {
            input.push_back({held, clock});
            clock += 16 + below(2);
        }
        input.push_back({HeldInput{}, clock});  // released, so the next press is new
    }
    input.resize(frames);
    return input;
}

const std::vector<FrameInput>* feed = nullptr;
size_t next_frame = 0;
uint64_t frame_clock = 0;
std::vector<Shown>* shown = nullptr;

void read(HeldInput* held) {
    const FrameInput& in = (*feed)[next_frame++];
    *held = in.held;
    frame_clock = in.clock;
}

void present(uint64_t frame, const uint8_t* top, const uint8_t* bottom) {
    constexpr size_t bottom_bytes = platform::bottom_width * platform::bottom_height * 3;
    shown->push_back({frame, host::crc32_of(top, platform::top_buffer_size), host::crc32_of(bottom, bottom_bytes),
                      platform::console_text()});
}

bool running() { return true; }
uint64_t clock() { return frame_clock; }
bool picture = true;  // whether the frames' pictures are looked at
bool picture_wanted() { return picture; }
const platform::Port port = {present, running, read, clock, picture_wanted};

struct Seen {
    bool screens[4] = {};
    bool broken = false;
};

class Snapshots : public ::testing::TestWithParam<uint64_t> {};

TEST_P(Snapshots, RestoredRunsPresentTheSameFrames) {
    constexpr size_t frames = 40000;
    constexpr size_t every = 400;
    const std::vector<FrameInput> input = random_input(GetParam(), frames);
    feed = &input;

    // The first run, snapshotted before every `every`th frame.
    std::vector<Shown> original;
    shown = &original;
    test_support::reset_all_layers();
    platform::set_port(&port);
    next_frame = 0;
    test_support::on_console([&] {
        game::start();
        std::vector<host::Snapshot> snapshots;
        Seen seen;
        for (size_t f = 0; f < frames; f++) {
            if (f % every == 0) {
                snapshots.emplace_back();
                host::take_snapshot(&snapshots.back());
            }
            ASSERT_TRUE(game::frame());
            seen.screens[game::state.screen] = true;
            seen.broken |= game::state.game_intact == 0;
        }
        ASSERT_EQ(original.size(), frames);
        for (int screen = 0; screen < 4; screen++) EXPECT_TRUE(seen.screens[screen]) << "never on screen " << screen;
        EXPECT_TRUE(seen.broken) << "the settings were never edited";

        // Each snapshot restored over the game as the last one left it,
        // from the last back to the first: the same frames follow.
        game::Snapshot end_state;
        game::take_snapshot(&end_state);
        for (size_t k = snapshots.size(); k-- > 0;) {
            host::restore_snapshot(snapshots[k]);
            const size_t from = k * every;
            const size_t to = std::min(frames, from + every + 100);
            std::vector<Shown> again;
            shown = &again;
            next_frame = from;
            for (size_t f = from; f < to; f++) ASSERT_TRUE(game::frame());
            for (size_t f = from; f < to; f++) {
                ASSERT_EQ(again[f - from], original[f]) << "frame " << f + 1 << " after the snapshot at " << from;
            }
            if (to == frames) {
                game::Snapshot end_again;
                game::take_snapshot(&end_again);
                EXPECT_EQ(std::memcmp(end_again.bytes, end_state.bytes, sizeof end_state.bytes), 0);
            }
        }
        game::shut_down();
    });
}

// The same input with no one looking at the picture: every frame shows the
// same console and bottom image, the game ends in the same state, and each
// snapshot taken on the way, restored with the picture looked at, paints
// the pictures of the run that painted every frame.
TEST_P(Snapshots, PictureFreeRunsChangeNothingButThePicture) {
    constexpr size_t frames = 20000;
    constexpr size_t every = 500;
    const std::vector<FrameInput> input = random_input(GetParam() + 10, frames);
    feed = &input;
    const auto run = [&](bool with_picture, std::vector<Shown>* out, std::vector<host::Snapshot>* snapshots,
                         game::Snapshot* end) {
        shown = out;
        picture = with_picture;
        test_support::reset_all_layers();
        platform::set_port(&port);
        next_frame = 0;
        game::start();
        for (size_t f = 0; f < frames; f++) {
            if (f % every == 0) {
                snapshots->emplace_back();
                host::take_snapshot(&snapshots->back());
            }
            ASSERT_TRUE(game::frame());
        }
        game::take_snapshot(end);
    };
    test_support::on_console([&] {
        std::vector<Shown> painted, unpainted;
        std::vector<host::Snapshot> painted_snapshots, unpainted_snapshots;
        game::Snapshot painted_end, unpainted_end;
        run(true, &painted, &painted_snapshots, &painted_end);
        game::shut_down();
        run(false, &unpainted, &unpainted_snapshots, &unpainted_end);
        ASSERT_EQ(unpainted.size(), painted.size());
        for (size_t f = 0; f < frames; f++) {
            Shown without_top = painted[f];
            without_top.top_crc = unpainted[f].top_crc;
            ASSERT_EQ(unpainted[f], without_top) << "frame " << f + 1;
        }
        EXPECT_EQ(std::memcmp(unpainted_end.bytes, painted_end.bytes, sizeof painted_end.bytes), 0);

        picture = true;
        for (size_t k = 0; k < unpainted_snapshots.size(); k++) {
            host::restore_snapshot(unpainted_snapshots[k]);
            std::vector<Shown> again;
            shown = &again;
            next_frame = k * every;
            for (size_t f = 0; f < 3; f++) ASSERT_TRUE(game::frame());
            for (size_t f = 0; f < 3; f++) {
                ASSERT_EQ(again[f], painted[k * every + f]) << "frame " << k * every + f + 1;
            }
        }
        game::shut_down();
    });
}

INSTANTIATE_TEST_SUITE_P(Seeds, Snapshots, ::testing::Values(1u, 2u, 3u));

}  // namespace
