// A flight update by update: the glimby's step, floor and ceiling, the pipe
// pass with its wraps, entries, scoring and crashes, the highscore save and
// the clock-seeded gap rolls.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "game/flight.h"
#include "game/game_state.h"
#include "platform/platform.h"
#include "platform/port.h"
#include "stub_backend.h"
#include "test_support.h"

namespace {

using game::state;

// A backend with no input whose clock the test sets; scan_input latches it
// for the gap rolls, as in a real frame.
uint64_t test_clock = 0;
const test_support::StubBackend clock_backend = {{}, {}, {}, [] { return test_clock; }};

void set_clock(uint64_t ms) {
    test_clock = ms;
    platform::scan_input();
}

class Flight : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::start_stub(clock_backend);
        platform::sd_set_directory(sd_.path().c_str());
        game::reset_settings();
        game::reset_flight();
        set_clock(0);
    }
    void TearDown() override { test_support::reset_all_layers(); }

    // Puts every pipe far right, where a step neither enters, wraps, scores
    // nor reaches the glimby.
    static void park_pipes() {
        for (game::Pipe& p : state.flight.pipes) {
            p = {1000, 99};
        }
    }
    std::string save_file() const { return test_support::read_file(sd_.file("glimbypixel.bin")); }
    bool save_file_exists() const { return std::filesystem::exists(sd_.file("glimbypixel.bin")); }

    test_support::TempDir sd_;
};

// --- the glimby ---

TEST_F(Flight, ExactlyTheTwelveFlapKeysFlap) {
    const uint32_t flap_bits = (1u << 0) | (1u << 1) | (1u << 6) | (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) |
                               (1u << 14) | (1u << 15) | (1u << 20) | (1u << 26) | (1u << 30);
    for (int bit = 0; bit < 32; bit++) {
        SCOPED_TRACE(bit);
        const bool flaps = (flap_bits >> bit) & 1u;
        game::reset_flight();
        park_pipes();
        state.flight.velocity = 0;
        game::update_flight(1u << bit);
        EXPECT_EQ(state.flight.glimby_y, flaps ? 125 : 120);
        EXPECT_EQ(state.flight.velocity, flaps ? 16 : -1);
    }
}

struct Step {
    const char* what;
    uint8_t y;
    int16_t velocity;
    uint32_t keys;
    int8_t flap_power, velocity_divider, gravity;
    uint8_t floor_height, glimby_size;
    uint8_t y_after;
    int16_t velocity_after;
};

TEST_F(Flight, GlimbyStepFloorAndCeiling) {
    const uint32_t A = platform::KEY_A;
    const Step cases[] = {
        {"a flap replaces a falling velocity", 120, -20, A, 17, 3, 1, 15, 13, 125, 16},
        {"several flap keys flap once", 120, -20, A | platform::KEY_B | platform::KEY_TOUCH, 17, 3, 1, 15, 13, 125, 16},
        {"the step truncates toward zero", 120, -4, 0, 17, 3, 1, 15, 13, 119, -5},
        {"a negative divider", 120, 16, 0, 17, -3, 1, 15, 13, 115, 15},
        {"a flap at the ceiling loses its velocity", 239, 0, A, 17, 3, 1, 15, 13, 239, 0},
        {"reaching 239 is not above the ceiling", 237, 6, 0, 17, 3, 1, 15, 13, 239, 5},
        {"one row above the ceiling", 237, 9, 0, 17, 3, 1, 15, 13, 239, 0},
        {"landing on the floor limit keeps falling", 30, -6, 0, 17, 3, 1, 15, 13, 28, -7},
        {"one row below the floor limit bounces", 30, -9, 0, 17, 3, 1, 15, 13, 28, 12},
        {"a fast fall bounces at 12 as well", 40, -60, 0, 17, 3, 1, 15, 13, 28, 12},
        {"a floor limit above 255 bounces every frame", 120, 16, 0, 17, 3, 1, 237, 30, 11, 12},
        {"the height wraps before the floor test", 239, 0, A, 100, 1, 1, 15, 13, 83, 99},
        {"a fall past 0 wraps to a high row", 30, -100, 0, 17, 1, 1, 15, 13, 186, -101},
        {"divider 0 sinks a rising glimby by one", 120, 5, 0, 17, 0, 1, 15, 13, 119, 4},
        {"divider 0 with a flap", 120, -5, A, 17, 0, 1, 15, 13, 119, 16},
        {"divider 0 holds a still glimby", 120, 0, 0, 17, 0, 1, 15, 13, 120, -1},
        {"divider 0 holds a falling glimby", 120, -5, 0, 17, 0, 1, 15, 13, 120, -6},
        {"the velocity wraps at 16 bits", 120, -32768, 0, 17, 3, 1, 15, 13, 206, 32767},
        {"negative gravity speeds the rise", 120, 16, 0, 17, 3, -1, 15, 13, 125, 17},
    };
    for (const Step& c : cases) {
        SCOPED_TRACE(c.what);
        game::reset_settings();
        game::reset_flight();
        park_pipes();
        game::Settings& s = state.settings;
        s.flap_power = c.flap_power;
        s.velocity_divider = c.velocity_divider;
        s.gravity = c.gravity;
        s.floor_height = c.floor_height;
        s.glimby_size = c.glimby_size;
        state.flight.glimby_y = c.y;
        state.flight.velocity = c.velocity;
        game::update_flight(c.keys);
        EXPECT_EQ(state.flight.glimby_y, c.y_after);
        EXPECT_EQ(state.flight.velocity, c.velocity_after);
        EXPECT_EQ(state.screen, game::Playing);
    }
}

TEST_F(Flight, FlapRisesFortyFiveRowsThenFalls) {
    const int rise[] = {5, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, -1, -1, -1, -2, -2, -2};
    for (size_t i = 0; i < std::size(rise); i++) {
        SCOPED_TRACE(i + 1);
        const int before = state.flight.glimby_y;
        game::update_flight(i == 0 ? platform::KEY_A : 0);
        EXPECT_EQ(state.flight.glimby_y - before, rise[i]);
    }
}

TEST_F(Flight, UntouchedFlightRisesFallsAndBounces) {
    struct Point {
        int update;
        int y;
        int velocity;
    };
    const Point expected[] = {
        {14, 160, 2},  {19, 160, -3}, {20, 159, -4},
        {45, 34, -29}, {46, 28, 12},  // below the limit 28: put on it, velocity 12
        {56, 50, 2},   {61, 50, -3},
    };
    int update = 0;
    int highest_after_bounce = 0;
    for (const Point& p : expected) {
        while (update < p.update) {
            game::update_flight(0);
            update++;
            if (update > 46) {
                highest_after_bounce = std::max<int>(highest_after_bounce, state.flight.glimby_y);
            }
        }
        SCOPED_TRACE(p.update);
        EXPECT_EQ(state.flight.glimby_y, p.y);
        EXPECT_EQ(state.flight.velocity, p.velocity);
    }
    EXPECT_EQ(highest_after_bounce, 50);
}

// --- the pipes ---

// With the defaults and no key the glimby bounces between heights 28 and 50
// from update 46 on, long before the first pipe is within reach (update 157).
// A pipe whose upper part ends at row 160 lets it through; rows 190 to 225
// lie within the opening 160 to 230. Every gap the clock 0 rolls is 20, so a
// gap of 20 after an update marks a pipe that entered in it.
TEST_F(Flight, PipesEnterScoreAndWrapOnTheirUpdates) {
    for (game::Pipe& p : state.flight.pipes) {
        p.gap_top = 160;
    }
    std::vector<int> entries, scores, wraps;
    for (int update = 1; update <= 470; update++) {
        int16_t before[game::pipe_capacity];
        for (int i = 0; i < game::pipe_capacity; i++) {
            before[i] = state.flight.pipes[i].x;
        }
        const uint16_t score = state.flight.score;
        game::update_flight(0);

        if (state.flight.score != score) {
            scores.push_back(update);
        }
        for (int i = 0; i < game::pipe_capacity; i++) {
            game::Pipe& p = state.flight.pipes[i];
            if (p.gap_top == 20) {
                entries.push_back(update);
                p.gap_top = 160;
            }
            if (p.x > before[i]) {
                wraps.push_back(update);
                EXPECT_EQ(p.x, 567) << "pipe " << i << " on update " << update;
            }
        }
        if (update == 218) {
            EXPECT_EQ(state.flight.pipes[0].x, 567);
            EXPECT_EQ(state.flight.pipes[5].x, 465);
        }
    }
    EXPECT_EQ(entries, (std::vector<int>{1, 51, 101, 151, 201, 251, 302, 352, 402, 452}));
    EXPECT_EQ(scores, (std::vector<int>{169, 219, 269, 319, 369, 419, 470}));
    EXPECT_EQ(wraps, (std::vector<int>{218, 268, 318, 368, 418, 468}));
    EXPECT_EQ(state.screen, game::Playing);
}

struct PipeStep {
    const char* what;
    int8_t speed;
    uint8_t game_intact;
    int i;          // the pipe that steps
    int16_t old_x;  // its column before the step
    int j;          // the pipe it would go behind
    int16_t j_x;    // that pipe's column before the pass
    int16_t x_after;
    uint8_t gap_after;  // 99 kept, 24 rolled with the clock 1337
};

TEST_F(Flight, PipeWrapsAndEntries) {
    const PipeStep cases[] = {
        {"a pipe just not gone", 2, 1, 3, -32, 2, 300, -34, 99},
        {"a pipe wraps behind the one before, after its move", 2, 1, 3, -33, 2, 300, 398, 99},
        {"a broken game rolls the wrapped pipe", 2, 0, 3, -33, 2, 300, 398, 24},
        {"pipe 0 wraps behind the last, before its move", 2, 1, 0, -33, 5, 300, 400, 99},
        {"the wrapped column wraps at 16 bits", 2, 1, 1, -33, 0, 32700, -32738, 99},
        {"entering at 399", 2, 1, 2, 401, 1, 1000, 399, 24},
        {"entering at 400", 2, 1, 2, 402, 1, 1000, 400, 24},
        {"still right of the screen", 2, 1, 2, 403, 1, 1000, 401, 99},
        {"on the screen already", 2, 1, 2, 400, 1, 1000, 398, 99},
        {"a fast pipe enters from far right", 127, 1, 2, 500, 1, 1000, 373, 24},
        {"moving right, no entry", -2, 1, 2, 399, 1, 1000, 401, 99},
        {"moving right, wrapped round 16 bits, then entering", -2, 1, 1, 32766, 0, 100, 202, 24},
        {"moving right, not yet wrapped", -2, 1, 1, 32765, 0, 100, 32767, 99},
    };
    set_clock(1337);
    for (const PipeStep& c : cases) {
        SCOPED_TRACE(c.what);
        game::reset_settings();
        game::reset_flight();
        park_pipes();
        state.settings.speed = c.speed;
        state.game_intact = c.game_intact;
        state.flight.pipes[c.i].x = c.old_x;
        state.flight.pipes[c.j].x = c.j_x;
        game::update_flight(0);
        EXPECT_EQ(state.flight.pipes[c.i].x, c.x_after);
        EXPECT_EQ(state.flight.pipes[c.i].gap_top, c.gap_after);
        EXPECT_EQ(state.screen, game::Playing);
        EXPECT_EQ(state.flight.score, 0);
    }
}

TEST_F(Flight, PipeZeroWrapsBehindTheLastPipeOfTheArray) {
    // The pipe count is never edited, but a count beyond the array must
    // still take the array's last pipe, as every other pipe loop does.
    set_clock(1337);
    park_pipes();
    state.settings.pipe_count = game::pipe_capacity + 1;
    state.flight.pipes[0].x = -33;
    state.flight.pipes[game::pipe_capacity - 1].x = 300;
    game::update_flight(0);
    EXPECT_EQ(state.flight.pipes[0].x, 400);  // 300 + 35 + 65
}

struct Reach {
    int16_t x;  // column after the step
    uint8_t y;
    bool hit;
};

// score_line 64, so the pipe is within reach from 64 - 17 - 6 = 41 to 87;
// the opening runs from row 100 to row 170.
TEST_F(Flight, CrashBounds) {
    const Reach cases[] = {
        {88, 200, false}, {87, 200, true},  {41, 200, true},
        {40, 200, false}, {60, 140, false},  // top edge on the upper part's last row
        {60, 141, true},  {60, 83, false},   // bottom edge on the lower part's first row
        {60, 82, true},
    };
    for (const Reach& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << int{c.y});
        game::reset_flight();
        park_pipes();
        state.flight.pipes[0] = {static_cast<int16_t>(c.x + 2), 100};
        state.flight.glimby_y = c.y;
        state.flight.velocity = 0;
        state.text_drawn = 1;
        game::update_flight(0);
        EXPECT_EQ(state.screen, c.hit ? game::GameOver : game::Playing);
        EXPECT_EQ(state.text_drawn, c.hit ? 0 : 1);
        EXPECT_EQ(state.flight.score, 0);
    }
}

struct Ending {
    const char* what;
    uint16_t score, highscore;
    uint8_t game_intact;
    int16_t pipe0_x, pipe1_x;  // before the step; 1000 stays out of play
    uint16_t score_after, highscore_after;
    uint8_t new_highscore;
    const char* file;  // null: no file written
};

// The glimby sits at height 200, above every opening of 100 to 170.
TEST_F(Flight, CrashScoringAndTheHighscore) {
    const Ending cases[] = {
        {"score and crash on the same step", 0, 0, 1, 65, 1000, 1, 1, 1, "\x01\x00"},
        {"a score of 300", 299, 7, 1, 65, 1000, 300, 300, 1, "\x2c\x01"},
        {"equal score is no highscore", 3, 3, 1, 62, 1000, 3, 3, 0, nullptr},
        {"a broken game never saves", 10, 3, 0, 65, 1000, 11, 3, 0, nullptr},
        {"the pass goes on after a hit", 0, 0, 1, 62, 65, 1, 1, 1, "\x01\x00"},
        {"two scoring hits save twice", 0, 0, 1, 65, 66, 2, 2, 1, "\x02\x00"},
        {"the score wraps to 0", 65535, 0, 1, 65, 1000, 0, 0, 0, nullptr},
    };
    for (const Ending& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(sd_.file("glimbypixel.bin"));
        game::reset_flight();
        park_pipes();
        state.flight.score = c.score;
        state.highscore = c.highscore;
        state.game_intact = c.game_intact;
        state.flight.pipes[0] = {c.pipe0_x, 100};
        state.flight.pipes[1] = {c.pipe1_x, 100};
        state.flight.glimby_y = 200;
        state.flight.velocity = 0;
        game::update_flight(0);

        EXPECT_EQ(state.screen, game::GameOver);
        EXPECT_EQ(state.flight.score, c.score_after);
        EXPECT_EQ(state.highscore, c.highscore_after);
        EXPECT_EQ(state.new_highscore, c.new_highscore);
        EXPECT_EQ(state.flight.pipes[5].x, 998);
        if (c.file != nullptr) {
            EXPECT_EQ(save_file(), std::string(c.file, 2));
        } else {
            EXPECT_FALSE(save_file_exists());
        }
    }
}

// --- the gap rolls ---

struct Roll {
    uint64_t clock;
    uint8_t gap_height, floor_height;
    uint8_t gap_top;
};

// Seeded with 0 the first draw is 0; seeded with 1337 it is 1141129364.
TEST_F(Flight, RollGapFromTheClock) {
    const Roll cases[] = {
        {0, 70, 15, 20},
        {1337, 70, 15, 24},                   // 1141129364 % 115 = 4
        {0x100000539ull, 70, 15, 24},         // only the low 32 bits seed
        {0xffffffff00000000ull, 70, 15, 20},  // low 32 bits 0
        {1337, 0, 5, 109},                    // % 195 = 89
        {1337, 185, 15, 20},                  // a zero range gives 0
        {1337, 186, 15, 20},                  // % -1 = 0
        {1337, 255, 208, 6},                  // % -263 = 242, + 20 stored in 8 bits
        {1337, 255, 237, 100},                // % -292 = 80
    };
    for (const Roll& c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock << " gap " << int{c.gap_height} << " floor "
                                        << int{c.floor_height});
        state.settings.gap_height = c.gap_height;
        state.settings.floor_height = c.floor_height;
        set_clock(c.clock);
        game::roll_gap(4);
        EXPECT_EQ(state.flight.pipes[4].gap_top, c.gap_top);
    }
}

TEST_F(Flight, TwoRollsOnOneClockGiveOneGap) {
    set_clock(987654321);
    game::roll_gap(0);
    game::roll_gap(1);
    EXPECT_EQ(state.flight.pipes[0].gap_top, state.flight.pipes[1].gap_top);
}

}  // namespace
