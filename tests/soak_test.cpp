// Long randomized runs of the real frame loop: a test backend feeds seeded
// random input (waiting, flapping, touches anywhere, long holds on the
// settings signs, buttons at random moments, START now and then) and checks
// the state's invariants after every frame. Each seed is a separate test, so
// CTest runs them side by side.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "platform/port.h"
#include "platform/screens.h"
#include "state_invariants.h"
#include "stub_backend.h"
#include "test_support.h"

namespace {

using platform::HeldInput;

// Frames per seed: the sanitizer build still runs a million frames in all.
constexpr uint64_t frames_per_seed = 62500;

// Extremes the runs are meant to reach; each run says which it saw.
enum Reached : unsigned {
    DividerZeroInFlight = 1u << 0,
    GapRangeZero = 1u << 1,
    PipesMoveRight = 1u << 2,
    GlimbyAtRightEdge = 1u << 3,
    FloorAtBounds = 1u << 4,
    SpacingWrapped = 1u << 5,
    HugeGlimby = 1u << 6,
    HighscoreSaved = 1u << 7,
};

struct SoakRun {
    std::mt19937_64 random;
    uint64_t frames = 0;
    uint64_t budget = 0;
    std::string failure;
    uint16_t highest_highscore = 0;
    unsigned reached = 0;
    bool floor_at_5 = false, floor_at_237 = false;

    // The episode being played: what is held and for how many more frames.
    int episode_left = 0;
    int kind = 0;
    HeldInput held{};
    uint64_t clock = 0;
};

SoakRun* run = nullptr;

uint64_t below(uint64_t n) { return run->random() % n; }

std::string check_invariants() {
    const std::string broken = test_support::broken_invariant(game::state);
    if (!broken.empty()) return broken;
    // Only a raise moves it, and the save file carries it into the next start.
    if (game::state.highscore < run->highest_highscore)
        return "highscore fell to " + std::to_string(game::state.highscore);
    return "";
}

void note_reached() {
    const game::GameState& s = game::state;
    const game::Settings& t = s.settings;
    if (s.screen == game::Playing && t.velocity_divider == 0) run->reached |= DividerZeroInFlight;
    if (200 - t.gap_height - t.floor_height == 0) run->reached |= GapRangeZero;
    if (s.screen == game::Playing && t.speed < 0) run->reached |= PipesMoveRight;
    if (t.glimby_x == 400) run->reached |= GlimbyAtRightEdge;
    run->floor_at_5 |= t.floor_height == 5;
    run->floor_at_237 |= t.floor_height == 237;
    if (run->floor_at_5 && run->floor_at_237) run->reached |= FloorAtBounds;
    if (t.pipe_spacing > 60000) run->reached |= SpacingWrapped;
    if (s.screen == game::SettingsMenu && t.glimby_size >= 240) run->reached |= HugeGlimby;
    if (s.highscore > run->highest_highscore) run->reached |= HighscoreSaved;
}

// Called before the first frame and after every frame: the loop came back.
bool soak_running() {
    if (!run->failure.empty()) return false;
    const std::string broken = check_invariants();
    if (!broken.empty()) {
        run->failure = "after frame " + std::to_string(run->frames) + ": " + broken;
        return false;
    }
    note_reached();
    run->highest_highscore = game::state.highscore;
    return run->frames < run->budget;
}

constexpr uint32_t flap_choices[] = {
    platform::KEY_A,   platform::KEY_B,         platform::KEY_X,       platform::KEY_Y,
    platform::KEY_L,   platform::KEY_R,         platform::KEY_ZL,      platform::KEY_ZR,
    platform::KEY_DUP, platform::KEY_CSTICK_UP, platform::KEY_CPAD_UP,
};

void touch_at(uint16_t px, uint16_t py) {
    run->held.touched = true;
    run->held.px = px;
    run->held.py = py;
}

// A sign column at one row's band (or above the first, or below the last),
// so every setting is driven both ways.
void touch_sign() {
    const uint16_t left = below(2) == 1 ? 168 : 120;
    const uint16_t band = static_cast<uint16_t>(below(12));
    const uint16_t py =
        band == 0 ? static_cast<uint16_t>(below(37)) : static_cast<uint16_t>(21 + 16 * band + below(16));
    touch_at(static_cast<uint16_t>(left + below(26)), py > 239 ? 239 : py);
}

enum Kind { Wait, Flap, TouchAnywhere, BreakTouch, HoldSign, Button, Chaos };

// Chances in percent per screen, in the order of Kind: the title and game
// over pages mostly lead on, the settings page mostly gets long holds.
constexpr int chances[4][7] = {
    /* Playing */ {20, 45, 10, 0, 0, 15, 10},
    /* GameOver */ {15, 10, 15, 30, 0, 25, 5},
    /* Title */ {15, 0, 10, 35, 0, 35, 5},
    /* SettingsMenu */ {8, 0, 5, 3, 66, 15, 3},
};

Kind pick_kind() {
    int roll = static_cast<int>(below(100));
    const int* row = chances[game::state.screen];
    for (int k = 0; k < 7; k++) {
        if (roll < row[k]) return static_cast<Kind>(k);
        roll -= row[k];
    }
    return Wait;
}

void start_episode() {
    run->held = HeldInput{};
    run->kind = pick_kind();
    switch (run->kind) {
        case Wait: run->episode_left = 1 + static_cast<int>(below(300)); break;
        case Flap:  // now and then, a flight's worth
            run->episode_left = 50 + static_cast<int>(below(1500));
            break;
        case TouchAnywhere:  // maybe sliding
            run->episode_left = 1 + static_cast<int>(below(30));
            touch_at(static_cast<uint16_t>(below(320)), static_cast<uint16_t>(below(240)));
            break;
        case BreakTouch:
            run->episode_left = 1 + static_cast<int>(below(4));
            touch_at(static_cast<uint16_t>(45 + below(216)), static_cast<uint16_t>(215 + below(25)));
            break;
        case HoldSign:  // long holds run values through bounds and wraps
            run->episode_left = 1 + static_cast<int>(below(below(3) == 0 ? 3000 : 100));
            touch_sign();
            break;
        case Button: {  // B, X and START are rare: they undo the editing
            run->episode_left = 1 + static_cast<int>(below(3));
            const uint32_t buttons[] = {platform::KEY_A, platform::KEY_A, platform::KEY_A, platform::KEY_Y,
                                        platform::KEY_Y, platform::KEY_Y, platform::KEY_B, platform::KEY_X};
            run->held.keys = below(300) == 0 ? platform::KEY_START : buttons[below(8)];
            break;
        }
        case Chaos:  // anything at all, every frame
            run->episode_left = 10 + static_cast<int>(below(200));
            break;
    }
}

void soak_read_input(HeldInput* out) {
    if (run->episode_left == 0) start_episode();
    run->episode_left--;
    const int k = run->kind;
    if (k == Flap) {
        run->held.keys = below(12) == 0 ? flap_choices[below(11)] : 0;
    } else if (k == TouchAnywhere && below(4) == 0) {
        touch_at(static_cast<uint16_t>(below(320)), static_cast<uint16_t>(below(240)));
    } else if (k == HoldSign && below(200) == 0) {
        touch_sign();  // sliding without lifting keeps the repeat counter
    } else if (k == Chaos) {
        run->held.keys = static_cast<uint32_t>(run->random()) & ~platform::KEY_START;
        run->held.touched = below(2) == 1;
        run->held.px = static_cast<uint16_t>(run->random());
        run->held.py = static_cast<uint16_t>(run->random());
    }
    // The clock seeds the pipe gaps: sometimes steady, sometimes anything.
    run->clock = below(8) == 0 ? run->random() : run->clock + 16 + below(2);
    *out = run->held;
    run->frames++;
}

uint64_t soak_clock() { return run->clock; }

// The two top buffers lie side by side, where the sanitizer sees no border:
// painting a frame must leave the buffer on display exactly as it was shown.
std::vector<uint8_t> shown_copy(platform::top_buffer_size);
const uint8_t* shown_buffer = nullptr;

void check_shown(const uint8_t* top, const uint8_t*) {
    if (shown_buffer != nullptr && shown_buffer != top &&
        std::memcmp(shown_buffer, shown_copy.data(), shown_copy.size()) != 0 && run->failure.empty()) {
        run->failure = "frame " + std::to_string(run->frames) + " painted over the buffer on display";
    }
    std::memcpy(shown_copy.data(), top, shown_copy.size());
    shown_buffer = top;
}

const test_support::StubBackend soak_backend = {check_shown, soak_running, soak_read_input, soak_clock};

uint16_t stored_highscore(const std::string& path) {
    const std::string bytes = test_support::read_file(path);
    uint16_t value = 0;
    if (bytes.size() >= 1) value = static_cast<uint8_t>(bytes[0]);
    if (bytes.size() >= 2) value = static_cast<uint16_t>(value | static_cast<uint8_t>(bytes[1]) << 8);
    return value;
}

// Seeds 1 to 16 make up the million frames. A seed that ever finds a fault
// stays on as a fixed case of its own, next to these.
class Soak : public testing::TestWithParam<uint64_t> {};

TEST_P(Soak, InvariantsHoldEveryFrame) {
    test_support::TempDir card;
    SoakRun state_of_run;
    state_of_run.random.seed(GetParam());
    state_of_run.budget = frames_per_seed;
    run = &state_of_run;

    test_support::start_stub(soak_backend);
    shown_buffer = nullptr;
    platform::sd_set_directory(card.path().c_str());
    {
        test_support::ConsoleOutput console;
        // START ends the program; start it again until the budget is spent.
        while (run->failure.empty() && run->frames < run->budget) {
            game::main();
        }
    }
    host::session_reset();
    run = nullptr;

    EXPECT_EQ(state_of_run.failure, "");
    EXPECT_EQ(state_of_run.frames, frames_per_seed);
    // Every raise was saved whole, so the file holds the last one.
    EXPECT_EQ(stored_highscore(card.file("glimbypixel.bin")), game::state.highscore);
    // A run that never gets far from the defaults proves little: each seed
    // reaches a few of the extremes, and together they reach all of them.
    EXPECT_GE(std::popcount(state_of_run.reached), 3) << "reached " << state_of_run.reached;
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, testing::Range<uint64_t>(1, 17));

}  // namespace
