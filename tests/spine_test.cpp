// The spine of the game: the integer rules, the random source, start-up and
// the resets, and the order of the frame loop, run in-process on a scripted
// backend.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <vector>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/menus.h"
#include "game/text_pages.h"
#include "host/common/run/session.h"
#include "platform/platform.h"
#include "platform/port.h"
#include "stub_backend.h"
#include "test_support.h"

namespace {

using platform::HeldInput;
using test_support::Grid;

class Spine : public ::testing::Test {
protected:
    void SetUp() override { reset_all(); }
    void TearDown() override { reset_all(); }
    static void reset_all() { test_support::reset_all_layers(); }
};

// --- integer rules ---

struct Division {
    int32_t dividend, divisor, quotient, remainder;
};

TEST_F(Spine, DivisionTruncatesAndNeverFaults) {
    const Division cases[] = {
        {7, 3, 2, 1},
        {-7, 3, -2, -1},  // the remainder takes the dividend's sign
        {7, -3, -2, 1},
        {-7, -3, 2, -1},
        {17, 3, 5, 2},
        {2, 3, 0, 2},
        {-2, 3, 0, -2},
        {-4, 3, -1, -1},
        {5, 0, INT32_MAX, 0},  // zero divisor: saturated quotient, remainder 0
        {-5, 0, INT32_MIN, 0},
        {0, 0, 0, 0},
        {INT32_MAX, 0, INT32_MAX, 0},
        {INT32_MIN, 0, INT32_MIN, 0},
        {INT32_MIN, -1, INT32_MIN, 0},  // 2^31 wraps to 32 bits
        {INT32_MAX, -1, -INT32_MAX, 0},
        {INT32_MIN, 1, INT32_MIN, 0},
        {INT32_MIN, 2, INT32_MIN / 2, 0},
        {INT32_MIN + 1, INT32_MIN, 0, INT32_MIN + 1},
    };
    for (const Division& d : cases) {
        SCOPED_TRACE(::testing::Message() << d.dividend << " / " << d.divisor);
        EXPECT_EQ(game::div32(d.dividend, d.divisor), d.quotient);
        EXPECT_EQ(game::rem32(d.dividend, d.divisor), d.remainder);
    }
}

TEST_F(Spine, SpeedWrapsOnStoreAndPrintsSigned) {
    game::reset_settings();
    game::state.screen = game::SettingsMenu;
    game::state.settings.speed = 127;
    game::state.touch = {180, 170};  // the "+" sign of the Speed row
    game::handle_settings(platform::KEY_TOUCH);
    EXPECT_EQ(game::state.settings.speed, -128);

    test_support::on_console([] { game::draw_text_page(); });
    EXPECT_EQ(test_support::console_grid()[21].substr(16, 7), "- -128+");
}

// --- random source ---

TEST_F(Spine, RandomSourceFollowsItsRule) {
    struct Sequence {
        uint32_t seed;
        int32_t draws[3];
    };
    const Sequence cases[] = {
        {0, {0, 1481765933, 1085377743}},
        {1337, {1141129364, 1939216967, 1253858053}},
    };
    for (const Sequence& s : cases) {
        SCOPED_TRACE(s.seed);
        // Twice: seeding replaces the whole state, the upper half included.
        for (int round = 0; round < 2; round++) {
            game::srand(s.seed);
            for (int32_t expected : s.draws) {
                EXPECT_EQ(game::rand(), expected);
            }
        }
    }
}

// --- a scripted backend for in-process runs of game::main ---

struct Script {
    std::vector<HeldInput> frames;
    size_t next = 0;
    int shown = 0;
    int stop_after = -1;                                   // frames after which a signal asks to stop
    std::vector<Grid> pages_at_show;                       // the console as each frame went on display
    std::vector<test_support::Rgb> glimby_corner_at_show;  // picture pixel (75, 120)
    std::vector<uint64_t> console_version_at_show;         // grows with every write
};
Script script;

bool script_running() { return script.next < script.frames.size(); }
void script_read(HeldInput* out) { *out = script.frames[script.next++]; }
void script_show(const uint8_t* top, const uint8_t*) {
    script.shown++;
    script.pages_at_show.push_back(test_support::console_grid());
    const uint8_t* corner = top + test_support::pixel_offset(75, 120);
    script.glimby_corner_at_show.push_back({corner[2], corner[1], corner[0]});
    script.console_version_at_show.push_back(platform::console_version());
    if (script.shown == script.stop_after) {
        host::request_stop(SIGTERM);
    }
}
const test_support::StubBackend script_backend = {script_show, script_running, script_read, {}};

HeldInput keys(uint32_t held) { return HeldInput{held, false, 0, 0}; }
const HeldInput idle = keys(0);

HeldInput touch(uint16_t px, uint16_t py, uint32_t held = 0) { return HeldInput{held, true, px, py}; }

// Runs game::main over the frames, on the card directory if one is given;
// returns its result.
int run_main(std::vector<HeldInput> frames, int stop_after = -1, const std::string& card = "") {
    // The game's state stays as the test set it; the input scan starts
    // afresh, as at program start.
    const game::GameState kept = game::state;
    test_support::start_stub(script_backend);
    game::state = kept;
    platform::sd_set_directory(card.c_str());
    script = Script{};
    script.frames = std::move(frames);
    script.stop_after = stop_after;
    int result = -1;
    test_support::on_console([&result] { result = game::main(); });
    return result;
}

bool page_is_blank(const Grid& grid) { return grid == test_support::blank_grid(); }

// --- start-up and the resets ---

TEST_F(Spine, StartUpWithoutSaveFile) {
    test_support::TempDir card;
    game::state.highscore = 99;  // a missing file must give 0, not keep this

    EXPECT_EQ(run_main({}, -1, card.path()), 0);

    const game::GameState& s = game::state;
    EXPECT_EQ(s.settings.glimby_size, 13);
    EXPECT_EQ(s.settings.pipe_width, 35);
    EXPECT_EQ(s.settings.pipe_spacing, 65);
    EXPECT_EQ(s.settings.gap_height, 70);
    EXPECT_EQ(s.settings.floor_height, 15);
    EXPECT_EQ(s.settings.flap_power, 17);
    EXPECT_EQ(s.settings.velocity_divider, 3);
    EXPECT_EQ(s.settings.gravity, 1);
    EXPECT_EQ(s.settings.speed, 2);
    EXPECT_EQ(s.settings.glimby_x, 75);
    EXPECT_EQ(s.settings.pipe_count, 6);
    EXPECT_EQ(s.game_intact, 1);
    EXPECT_EQ(s.screen, game::Title);
    EXPECT_EQ(s.highscore, 0);
    EXPECT_EQ(s.flight.glimby_y, 120);
    EXPECT_EQ(s.flight.velocity, 16);
    EXPECT_EQ(s.flight.score, 0);
    EXPECT_EQ(s.flight.score_line, 64);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(s.flight.pipes[i].x, 401 + 100 * i) << "pipe " << i;
        EXPECT_EQ(s.flight.pipes[i].gap_top, 0) << "pipe " << i;
    }
    EXPECT_EQ(s.text_drawn, 0);
    EXPECT_EQ(s.new_highscore, 0);
    EXPECT_EQ(s.repeat_counter, 0);

    // Stopped at the first run-loop check: no frame, no page.
    EXPECT_EQ(script.shown, 0);
    EXPECT_TRUE(page_is_blank(test_support::console_grid()));
}

TEST_F(Spine, StartUpLoadsTheSaveFile) {
    test_support::TempDir card;
    test_support::write_file(card.file("glimbypixel.bin"), "\x34\x12");
    EXPECT_EQ(run_main({}, -1, card.path()), 0);
    EXPECT_EQ(game::state.highscore, 4660);
    EXPECT_EQ(game::state.screen, game::Title);
}

TEST_F(Spine, ResetFlightPlacesPipesAndScoreLine) {
    struct Case {
        uint16_t pipe_spacing;
        uint8_t pipe_width, glimby_size;
        uint16_t glimby_x;
        int16_t pipes[6];
        int16_t score_line;
    };
    const Case cases[] = {
        {65, 35, 13, 75, {401, 501, 601, 701, 801, 901}, 64},
        // the step 65535 + 35 is cut to 16 bits: 34
        {65535, 35, 13, 75, {401, 435, 469, 503, 537, 571}, 64},
        {65, 36, 14, 75, {401, 502, 603, 704, 805, 906}, 64},  // 75 + 7 - 18
        {65, 37, 15, 75, {401, 503, 605, 707, 809, 911}, 64},  // 75 + 7 - 18
        // columns of 32768 and more read back negative
        {9965, 35, 13, 75, {401, 10401, 20401, 30401, 40401 - 65536, 50401 - 65536}, 64},
        {0, 0, 0, 1, {401, 401, 401, 401, 401, 401}, 1},
        {65, 255, 0, 1, {401, 721, 1041, 1361, 1681, 2001}, 1 - 127},  // signed, not wrapped
        {65, 0, 255, 400, {401, 466, 531, 596, 661, 726}, 400 + 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "spacing " << c.pipe_spacing << " width " << int(c.pipe_width) << " size "
                                          << int(c.glimby_size) << " x " << c.glimby_x);
        game::state = {};
        game::reset_settings();
        game::state.settings.pipe_spacing = c.pipe_spacing;
        game::state.settings.pipe_width = c.pipe_width;
        game::state.settings.glimby_size = c.glimby_size;
        game::state.settings.glimby_x = c.glimby_x;
        game::reset_flight();
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(game::state.flight.pipes[i].x, c.pipes[i]) << "pipe " << i;
        }
        EXPECT_EQ(game::state.flight.score_line, c.score_line);
    }
}

TEST_F(Spine, ResetsTouchOnlyTheirOwnFields) {
    game::GameState& s = game::state;
    game::reset_settings();
    // The end of some flight on the game-over page.
    s.screen = game::GameOver;
    s.highscore = 321;
    s.new_highscore = 1;
    s.text_drawn = 1;
    s.repeat_counter = 4;
    s.touch = {10, 20};
    s.flight = {33, -7, 12, 64, {}};
    for (int i = 0; i < 6; i++) {
        s.flight.pipes[i] = {static_cast<int16_t>(-20 + 30 * i), static_cast<uint8_t>(40 + i)};
    }

    game::reset_flight();
    EXPECT_EQ(s.screen, game::Playing);
    EXPECT_EQ(s.text_drawn, 0);
    EXPECT_EQ(s.new_highscore, 0);
    EXPECT_EQ(s.repeat_counter, 0);
    EXPECT_EQ(s.highscore, 321);
    EXPECT_EQ(s.touch.px, 10);
    EXPECT_EQ(s.touch.py, 20);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(s.flight.pipes[i].gap_top, 40 + i) << "pipe " << i;
    }

    // reset_settings: the values and game_intact, nothing else.
    s.game_intact = 0;
    s.settings.speed = -5;
    s.screen = game::SettingsMenu;
    s.text_drawn = 1;
    const game::FlightState flight_before = s.flight;
    game::reset_settings();
    EXPECT_EQ(s.settings.speed, 2);
    EXPECT_EQ(s.game_intact, 1);
    EXPECT_EQ(s.screen, game::SettingsMenu);
    EXPECT_EQ(s.text_drawn, 1);
    EXPECT_EQ(s.flight.glimby_y, flight_before.glimby_y);
    EXPECT_EQ(s.flight.velocity, flight_before.velocity);
    EXPECT_EQ(s.flight.score_line, flight_before.score_line);
    EXPECT_EQ(s.flight.pipes[0].x, flight_before.pipes[0].x);
}

// --- the screens ---

TEST_F(Spine, TopBuffersAlternate) {
    platform::open_screens();
    uint8_t* const first = platform::top_back_buffer();
    platform::present_screens();
    uint8_t* const second = platform::top_back_buffer();
    EXPECT_NE(first, second);
    platform::present_screens();
    EXPECT_EQ(platform::top_back_buffer(), first);
    platform::close_screens();
}

// --- the frame loop ---

TEST_F(Spine, StartWithAEndsWithoutAFlight) {
    EXPECT_EQ(run_main({keys(platform::KEY_START | platform::KEY_A)}), 0);
    EXPECT_EQ(script.shown, 0);
    EXPECT_EQ(game::state.screen, game::Title);
    EXPECT_EQ(game::state.text_drawn, 0);
    EXPECT_TRUE(page_is_blank(test_support::console_grid()));
}

TEST_F(Spine, FirstFrameWritesTheTitlePage) {
    EXPECT_EQ(run_main({idle}), 0);
    ASSERT_EQ(script.shown, 1);
    const Grid& page = script.pages_at_show[0];
    EXPECT_EQ(page[8].substr(13, 12), "Glimby Pixel");
    EXPECT_EQ(page[12].substr(11, 16), "Press A to start");
    EXPECT_EQ(game::state.text_drawn, 1);
}

TEST_F(Spine, AStartsAFlightWhoseFirstUpdateComesNextFrame) {
    // A held from the very start counts as pressed in the first frame.
    EXPECT_EQ(run_main({keys(platform::KEY_A)}), 0);
    ASSERT_EQ(script.shown, 1);
    EXPECT_EQ(game::state.screen, game::Playing);
    EXPECT_EQ(game::state.flight.glimby_y, 120);
    EXPECT_EQ(game::state.flight.velocity, 16);
    EXPECT_EQ(game::state.flight.pipes[0].x, 401);
    // The score page is written in that same frame.
    EXPECT_EQ(script.pages_at_show[0][8].substr(16, 5), "Score");
    EXPECT_EQ(script.pages_at_show[0][10].substr(18, 2), "0 ");

    // A still held is no new press; the flight updates once per frame.
    EXPECT_EQ(run_main({keys(platform::KEY_A), keys(platform::KEY_A)}), 0);
    EXPECT_EQ(script.shown, 2);
    EXPECT_EQ(game::state.screen, game::Playing);
    EXPECT_EQ(game::state.flight.glimby_y, 125);  // 120 + 16 / 3
    EXPECT_EQ(game::state.flight.pipes[0].x, 399);
}

TEST_F(Spine, StartEndsTheRunMidFlight) {
    test_support::TempDir card;
    EXPECT_EQ(run_main({keys(platform::KEY_A), idle, idle, keys(platform::KEY_START), idle, idle}, -1, card.path()), 0);
    EXPECT_EQ(script.shown, 3);
    EXPECT_EQ(script.next, 4u);                           // nothing read after the START frame
    EXPECT_TRUE(std::filesystem::is_empty(card.path()));  // nothing saved at the end
}

TEST_F(Spine, StopRequestEndsTheLoopAfterTheFrame) {
    EXPECT_EQ(run_main({idle, idle, idle, idle}, 2), 0);
    EXPECT_EQ(script.shown, 2);
    EXPECT_EQ(script.next, 2u);
}

TEST_F(Spine, BreakTouchActsAfterTheScreenOperation) {
    const HeldInput on_break_text = touch(100, 220);
    EXPECT_EQ(run_main({on_break_text, idle, touch(100, 220, platform::KEY_A)}), 0);
    ASSERT_EQ(script.shown, 3);
    // Frame 1: the title's touch opens the settings page, drawn in that
    // frame with the glimby where start-up left it.
    EXPECT_EQ(script.pages_at_show[0][1].substr(1, 10), "A: Confirm");
    EXPECT_EQ(script.glimby_corner_at_show[0], (test_support::Rgb{176, 224, 224}));
    // Frame 3: A leaves for the title and the new touch brings the settings
    // page straight back, written again.
    EXPECT_EQ(game::state.screen, game::SettingsMenu);
    EXPECT_EQ(script.pages_at_show[2][1].substr(1, 10), "A: Confirm");
    EXPECT_EQ(script.console_version_at_show[1], script.console_version_at_show[0]);  // frame 2 writes nothing
    EXPECT_GT(script.console_version_at_show[2], script.console_version_at_show[1]);
    EXPECT_EQ(game::state.text_drawn, 1);
}

}  // namespace
