// The screens without a flight: starting and restarting, the break-the-game
// touch, the settings editor with its bands, bounds and auto-repeat, and the
// still preview.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <vector>

#include "game/game_state.h"
#include "game/menus.h"
#include "platform/platform.h"
#include "platform/port.h"
#include "stub_backend.h"

namespace {

using game::state;
using platform::KEY_A;
using platform::KEY_B;
using platform::KEY_TOUCH;
using platform::KEY_X;
using platform::KEY_Y;

// The settings rows in page order.
enum Row { Size, Width, Spacing, GapHeight, Floor, Flap, Divider, Gravity, Speed, XPos, NoRow };

// The ten values as the page prints them.
using Values = std::array<int, 10>;
// Indexed by Row, so the order here, in values() and in the enum must stay the same. NoRow is 10,
// one past the end, and must not be used as an index.
constexpr Values defaults{13, 35, 65, 70, 15, 17, 3, 1, 2, 75};

Values values() {
    const game::Settings& s = state.settings;
    return {s.glimby_size, s.pipe_width,       s.pipe_spacing, s.gap_height, s.floor_height,
            s.flap_power,  s.velocity_divider, s.gravity,      s.speed,      s.glimby_x};
}

// Writes the field directly, past the editor's bounds, so a test can start from any value the
// field's type holds. v must fit that type, since the cast would cut it silently.
void set_value(Row row, int v) {
    game::Settings& s = state.settings;
    switch (row) {
        case Size: s.glimby_size = static_cast<uint8_t>(v); break;
        case Width: s.pipe_width = static_cast<uint8_t>(v); break;
        case Spacing: s.pipe_spacing = static_cast<uint16_t>(v); break;
        case GapHeight: s.gap_height = static_cast<uint8_t>(v); break;
        case Floor: s.floor_height = static_cast<uint8_t>(v); break;
        case Flap: s.flap_power = static_cast<int8_t>(v); break;
        case Divider: s.velocity_divider = static_cast<int8_t>(v); break;
        case Gravity: s.gravity = static_cast<int8_t>(v); break;
        case Speed: s.speed = static_cast<int8_t>(v); break;
        case XPos: s.glimby_x = static_cast<uint16_t>(v); break;
        case NoRow: break;
    }
}

// A point on each sign: px of the column, py inside the row's band.
constexpr uint16_t minus_px = 130, plus_px = 180;
// The bands are 16 high: row r covers py 37 + 16 * r to 52 + 16 * r. Size covers 37 to 52, which
// holds 40; X Pos. is row 9 and covers 181 to 196, which holds 188.
constexpr uint16_t row_py[10] = {40, 60, 76, 92, 108, 124, 140, 156, 172, 188};

class Menus : public ::testing::Test {
protected:
    // state is shared by all the tests here, so it is reset before and after each one. The default
    // settings and flight are put in place after the layers are reset.
    void SetUp() override {
        test_support::reset_all_layers();
        game::reset_settings();
        game::reset_flight();
    }
    void TearDown() override { test_support::reset_all_layers(); }

    // Opens the settings page with its text up to date.
    static void open_settings() {
        // Sets the page directly instead of going through a touch in the break area. text_drawn is
        // 1 while the text on screen is current and 0 when it must be drawn again.
        state.screen = game::SettingsMenu;
        state.text_drawn = 1;
    }
    // One frame on the settings page, as the frame loop runs it.
    static void settings_frame(uint32_t keys, uint16_t px, uint16_t py) {
        state.touch = {px, py};
        // Set afresh in each frame, so a 0 afterwards was caused by this frame and not by an
        // earlier one.
        state.text_drawn = 1;
        // The break touch comes second and sees the screen that the settings handler left. With A
        // and a new touch at (150, 230), the first call goes to the title and the second opens the
        // settings again in the same frame.
        game::handle_settings(keys);
        game::handle_break_touch(keys);
    }
    static bool flight_started() {
        return state.screen == game::Playing && state.flight.glimby_y == 120 && state.flight.score == 0 &&
               state.text_drawn == 0;
    }
    // A flight that has ended and been shown.
    static void end_flight() {
        state.screen = game::GameOver;
        // 60 and 4 differ from the start values 120 and 0, so flight_started turns true only if
        // the handler really began a new flight.
        state.flight.glimby_y = 60;
        state.flight.score = 4;
        state.text_drawn = 1;
    }
};

// --- title, game over and the break area ---

TEST_F(Menus, TouchInRectIncludesItsBounds) {
    struct Point {
        uint16_t px, py;
        bool inside;
    };
    // The four corners count as inside; one pixel beyond each side (9, 31, 19 and 41) does not.
    const Point cases[] = {
        {10, 20, true}, {30, 40, true},  {10, 40, true},  {30, 20, true},
        {9, 30, false}, {31, 30, false}, {20, 19, false}, {20, 41, false},
    };
    for (const Point& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        state.touch = {c.px, c.py};
        EXPECT_EQ(game::touch_in_rect(10, 20, 30, 40), c.inside);
    }
}

TEST_F(Menus, TitleStartsAFlightOnAOnly) {
    struct Case {
        uint32_t keys;
        uint16_t px, py;
        uint8_t game_intact;
        bool starts;
    };
    const Case cases[] = {
        {KEY_A, 0, 0, 1, true},          {KEY_A, 0, 0, 0, true},  // a broken game still plays
        {KEY_Y, 0, 0, 1, false},         {KEY_B | KEY_X, 0, 0, 1, false},
        {KEY_TOUCH, 100, 150, 1, false},  // the restart area means nothing here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.keys);
        state.screen = game::Title;
        state.text_drawn = 1;
        state.flight.glimby_y = 60;
        state.game_intact = c.game_intact;
        state.touch = {c.px, c.py};
        game::handle_title(c.keys);
        EXPECT_EQ(flight_started(), c.starts);
        if (!c.starts) {
            EXPECT_EQ(state.screen, game::Title);
            EXPECT_EQ(state.text_drawn, 1);
        }
        // Starting a flight neither repairs nor breaks the game: the second case begins with 0 and
        // must keep it.
        EXPECT_EQ(state.game_intact, c.game_intact);
    }
}

TEST_F(Menus, GameOverRestartsOnYOrANewTouchInTheRestartArea) {
    struct Case {
        uint32_t keys;
        uint16_t px, py;
        bool restarts;
    };
    // The restart area runs from 30 to 275 across and 145 to 163 down, edges included; four of the
    // refused touches lie one pixel outside each edge. Y works wherever the point is.
    const Case cases[] = {
        {KEY_Y, 0, 0, true},
        {KEY_Y | KEY_TOUCH, 100, 150, true},
        {KEY_TOUCH, 30, 145, true},
        {KEY_TOUCH, 275, 163, true},
        {KEY_TOUCH, 29, 150, false},
        {KEY_TOUCH, 276, 150, false},
        {KEY_TOUCH, 100, 144, false},
        {KEY_TOUCH, 100, 164, false},
        {0, 100, 150, false},  // a held touch is no new touch
        {KEY_A | KEY_B | KEY_X, 100, 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.keys << std::dec << " at " << c.px << "," << c.py);
        end_flight();
        state.touch = {c.px, c.py};
        game::handle_game_over(c.keys);
        EXPECT_EQ(flight_started(), c.restarts);
        if (!c.restarts) {
            EXPECT_EQ(state.screen, game::GameOver);
            EXPECT_EQ(state.flight.score, 4);
            EXPECT_EQ(state.text_drawn, 1);
        }
    }
}

TEST_F(Menus, BreakAreaOpensTheSettingsFromTitleAndGameOverOnly) {
    struct Case {
        game::ScreenState screen;
        uint32_t keys;
        uint16_t px, py;
        bool opens;
    };
    // The area is 45 to 260 across and 215 to 239 down, edges included. The last two cases touch
    // inside it on other screens, where nothing may change.
    const Case cases[] = {
        {game::Title, KEY_TOUCH, 45, 215, true},      {game::Title, KEY_TOUCH, 260, 239, true},
        {game::GameOver, KEY_TOUCH, 45, 239, true},   {game::GameOver, KEY_TOUCH, 260, 215, true},
        {game::Title, KEY_TOUCH, 44, 220, false},     {game::Title, KEY_TOUCH, 261, 220, false},
        {game::GameOver, KEY_TOUCH, 100, 214, false}, {game::Title, 0, 100, 220, false},  // held, not new
        {game::Playing, KEY_TOUCH, 100, 220, false},  {game::SettingsMenu, KEY_TOUCH, 100, 220, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << int{c.screen} << " at " << c.px << "," << c.py);
        state.screen = c.screen;
        state.text_drawn = 1;
        state.touch = {c.px, c.py};
        game::handle_break_touch(c.keys);
        EXPECT_EQ(state.screen, c.opens ? game::SettingsMenu : c.screen);
        EXPECT_EQ(state.text_drawn, c.opens ? 0 : 1);
    }
}

// --- the settings page: keys ---

TEST_F(Menus, SettingsKeysFirstMatchOnly) {
    struct Case {
        uint32_t keys;
        game::ScreenState screen;
        bool defaults_back;
    };
    // The keys are tried in the order A, B, X and only the first match acts. A leaves and keeps
    // the edits, B restores the defaults and leaves, X restores them and stays. So A with B keeps
    // size 20, and B with X ends on the title.
    const Case cases[] = {
        {KEY_A, game::Title, false},         {KEY_B, game::Title, true},          {KEY_X, game::SettingsMenu, true},
        {KEY_A | KEY_B, game::Title, false}, {KEY_A | KEY_X, game::Title, false}, {KEY_B | KEY_X, game::Title, true},
        {KEY_Y, game::SettingsMenu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.keys);
        game::reset_settings();
        open_settings();
        // Two edited values and a broken game, so that restoring the defaults shows both in the
        // values and in game_intact.
        state.settings.glimby_size = 20;
        state.settings.speed = -5;
        state.game_intact = 0;
        // No KEY_TOUCH and a point outside both columns, so the touch editor and the break area
        // take no part.
        settings_frame(c.keys, 0, 0);
        EXPECT_EQ(state.screen, c.screen);
        EXPECT_EQ(state.text_drawn, c.keys == KEY_Y ? 1 : 0);
        Values edited = defaults;
        edited[Size] = 20;
        edited[Speed] = -5;
        EXPECT_EQ(values(), c.defaults_back ? defaults : edited);
        EXPECT_EQ(state.game_intact, c.defaults_back ? 1 : 0);
    }
}

// The page is left (B restoring the defaults first), and the touch still
// edits in the same frame; in the break area it opens the page again.
TEST_F(Menus, LeavingKeysWithANewTouch) {
    struct Case {
        uint32_t keys;
        uint16_t px, py;
        game::ScreenState screen;
        int glimby_size;
        uint8_t game_intact;
    };
    // From size 20, A keeps the edit and the plus touch makes 21. B first restores 13, then the
    // touch makes 14, and that edit clears the game_intact which the restore had set. X likewise
    // goes to 13 and then 12. At (150, 230) the point lies between the columns, so no value
    // changes, and after B the game stays intact.
    const Case cases[] = {
        {KEY_A | KEY_TOUCH, plus_px, row_py[Size], game::Title, 21, 0},
        {KEY_B | KEY_TOUCH, plus_px, row_py[Size], game::Title, 14, 0},
        {KEY_X | KEY_TOUCH, minus_px, row_py[Size], game::SettingsMenu, 12, 0},
        {KEY_A | KEY_TOUCH, 150, 230, game::SettingsMenu, 20, 0},
        {KEY_B | KEY_TOUCH, 150, 230, game::SettingsMenu, 13, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.keys << std::dec << " at " << c.px << "," << c.py);
        game::reset_settings();
        open_settings();
        state.settings.glimby_size = 20;
        state.game_intact = 0;
        settings_frame(c.keys, c.px, c.py);
        EXPECT_EQ(state.screen, c.screen);
        EXPECT_EQ(state.settings.glimby_size, c.glimby_size);
        EXPECT_EQ(state.game_intact, c.game_intact);
        EXPECT_EQ(state.text_drawn, 0);
    }
}

// --- the settings page: the touch editor ---

struct Touch {
    uint16_t px, py;
    Row row;
    int delta;
};

TEST_F(Menus, BandsAndColumnsChooseTheValue) {
    // Both edges of each band are listed. Points before the first band, such as py 0 and 36, go to
    // Width and not to Size; from 197 on no row answers. The last four cases are the inclusive
    // edges of the columns, 120 to 145 for minus and 168 to 193 for plus.
    const Touch cases[] = {
        {minus_px, 0, Width, -1},
        {minus_px, 36, Width, -1},
        {minus_px, 37, Size, -1},
        {minus_px, 52, Size, -1},
        {minus_px, 53, Width, -1},
        {minus_px, 68, Width, -1},
        {minus_px, 69, Spacing, -1},
        {minus_px, 84, Spacing, -1},
        {minus_px, 85, GapHeight, -1},
        {minus_px, 100, GapHeight, -1},
        {minus_px, 101, Floor, -1},
        {minus_px, 116, Floor, -1},
        {minus_px, 117, Flap, -1},
        {minus_px, 132, Flap, -1},
        {minus_px, 133, Divider, -1},
        {minus_px, 148, Divider, -1},
        {minus_px, 149, Gravity, -1},
        {minus_px, 164, Gravity, -1},
        {minus_px, 165, Speed, -1},
        {minus_px, 180, Speed, -1},
        {minus_px, 181, XPos, -1},
        {minus_px, 196, XPos, -1},
        {minus_px, 197, NoRow, 0},
        {minus_px, 239, NoRow, 0},
        {plus_px, 0, Width, 1},
        {plus_px, 37, Size, 1},
        {plus_px, 196, XPos, 1},
        {plus_px, 197, NoRow, 0},
        {120, 40, Size, -1},
        {145, 40, Size, -1},
        {168, 40, Size, 1},
        {193, 40, Size, 1},
    };
    for (const Touch& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        game::reset_settings();
        open_settings();
        settings_frame(KEY_TOUCH, c.px, c.py);
        Values expected = defaults;
        // NoRow would index past the ten values.
        if (c.row != NoRow) {
            expected[c.row] += c.delta;
        }
        EXPECT_EQ(values(), expected);
        EXPECT_EQ(state.game_intact, c.row == NoRow ? 1 : 0);
        // A new touch sets the counter to 0, and a touch in a band then moves it on to 1; past the
        // last band it stays at 0.
        EXPECT_EQ(state.repeat_counter, c.row == NoRow ? 0 : 1);
        EXPECT_EQ(state.text_drawn, 0);  // the page follows every touch in a column
    }
}

TEST_F(Menus, PointsOutsideTheColumnsChangeNothing) {
    // One pixel outside each column edge, plus both screen edges. The py used below is a valid
    // row, so only px can be the reason that nothing happens.
    const uint16_t xs[] = {0, 119, 146, 167, 194, 319};
    for (uint16_t px : xs) {
        SCOPED_TRACE(px);
        game::reset_settings();
        open_settings();
        // Neither 0 nor 1, so a restarted count would show, and so would a step to 4.
        state.repeat_counter = 3;
        settings_frame(0, px, row_py[Size]);
        EXPECT_EQ(values(), defaults);
        EXPECT_EQ(state.repeat_counter, 3);
        EXPECT_EQ(state.text_drawn, 1);
        EXPECT_EQ(state.game_intact, 1);
    }
}

struct Bound {
    Row row;
    int start;
    int delta;
    int after;
};

TEST_F(Menus, BoundsAndWrapsOfEveryValue) {
    // Size, Width, Spacing, GapHeight, Flap, Divider and Gravity wrap at the ends of their types:
    // 0 less 1 gives 255 in 8 bits and 65535 in 16. Floor stops at 5 and 237, X Pos. at 1 and 400.
    // Speed is mixed: minus stops at 1 and leaves -128 alone, while plus takes 127 round to -128.
    const Bound cases[] = {
        {Size, 0, -1, 255},      {Size, 255, 1, 0},        {Width, 0, -1, 255},      {Width, 255, 1, 0},
        {Spacing, 0, -1, 65535}, {Spacing, 65535, 1, 0},   {GapHeight, 0, -1, 255},  {GapHeight, 255, 1, 0},
        {Floor, 6, -1, 5},       {Floor, 5, -1, 5},        {Floor, 236, 1, 237},     {Floor, 237, 1, 237},
        {Flap, -128, -1, 127},   {Flap, 127, 1, -128},     {Divider, -128, -1, 127}, {Divider, 127, 1, -128},
        {Divider, 1, -1, 0},     {Gravity, -128, -1, 127}, {Gravity, 127, 1, -128},  {Speed, 2, -1, 1},
        {Speed, 1, -1, 1},       {Speed, -128, -1, -128},  {Speed, 127, 1, -128},    {Speed, 1, 1, 2},
        {XPos, 2, -1, 1},        {XPos, 1, -1, 1},         {XPos, 399, 1, 400},      {XPos, 400, 1, 400},
    };
    for (const Bound& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " from " << c.start << " by " << c.delta);
        game::reset_settings();
        open_settings();
        set_value(c.row, c.start);
        settings_frame(KEY_TOUCH, c.delta < 0 ? minus_px : plus_px, row_py[c.row]);
        EXPECT_EQ(values()[c.row], c.after);
        // Held at a bound nothing changes, so the game stays intact.
        EXPECT_EQ(state.game_intact, c.after == c.start ? 1 : 0);
        // A touch on a value that is stuck at its bound still counts and still asks for a redraw.
        EXPECT_EQ(state.repeat_counter, 1);
        EXPECT_EQ(state.text_drawn, 0);
    }
}

TEST_F(Menus, ChangingAValueBackLeavesTheGameBroken) {
    open_settings();
    settings_frame(KEY_TOUCH, plus_px, row_py[Gravity]);
    settings_frame(0, 0, 0);
    settings_frame(KEY_TOUCH, minus_px, row_py[Gravity]);
    EXPECT_EQ(values(), defaults);
    // Gravity went 1, 2, 1. game_intact records that an edit happened and is not worked out by
    // comparing the values with the defaults, so it stays 0.
    EXPECT_EQ(state.game_intact, 0);
}

struct Frame {
    uint32_t keys;
    uint16_t px, py;
    Row row;  // the value looked at after the frame
    int value;
    uint8_t counter;
    uint8_t redraw;  // 1 when the frame marked the page stale
};

struct Hold {
    const char* what;
    std::vector<Frame> frames;
};

TEST_F(Menus, AutoRepeat) {
    const uint16_t P = plus_px, M = minus_px;
    const uint16_t size = row_py[Size], width = row_py[Width], xpos = row_py[XPos];
    // A value steps when the counter is 0; each frame with a touch in a band then moves the
    // counter on, 1 to 5 and back to 0, which makes six frames a step. A new touch zeroes it
    // first. In the first slide the count reaches 4, 5 and 0 on the Width row, and Width changes
    // only in the frame after, 35 to 34. X Pos. steps whatever the counter says but still advances
    // it.
    const Hold cases[] = {
        {"held: frames 1, 7 and 13 change",
         {{KEY_TOUCH, P, size, Size, 14, 1, 1},
          {0, P, size, Size, 14, 2, 1},
          {0, P, size, Size, 14, 3, 1},
          {0, P, size, Size, 14, 4, 1},
          {0, P, size, Size, 14, 5, 1},
          {0, P, size, Size, 14, 0, 1},
          {0, P, size, Size, 15, 1, 1},
          {0, P, size, Size, 15, 2, 1},
          {0, P, size, Size, 15, 3, 1},
          {0, P, size, Size, 15, 4, 1},
          {0, P, size, Size, 15, 5, 1},
          {0, P, size, Size, 15, 0, 1},
          {0, P, size, Size, 16, 1, 1}}},
        {"sliding to another row and column keeps the count",
         {{KEY_TOUCH, P, size, Size, 14, 1, 1},
          {0, P, size, Size, 14, 2, 1},
          {0, P, size, Size, 14, 3, 1},
          {0, M, width, Width, 35, 4, 1},
          {0, M, width, Width, 35, 5, 1},
          {0, M, width, Width, 35, 0, 1},
          {0, M, width, Width, 34, 1, 1}}},
        {"lifting keeps the count, a new touch restarts it",
         {{KEY_TOUCH, P, size, Size, 14, 1, 1},
          {0, P, size, Size, 14, 2, 1},
          {0, 0, 0, Size, 14, 2, 0},
          {KEY_TOUCH, P, size, Size, 15, 1, 1}}},
        {"above the last band: redrawn but not counted",
         {{KEY_TOUCH, P, size, Size, 14, 1, 1},
          {0, P, 197, Size, 14, 1, 1},
          {0, P, 239, Size, 14, 1, 1},
          {0, P, size, Size, 14, 2, 1}}},
        {"between the columns: neither redrawn nor counted",
         {{KEY_TOUCH, P, size, Size, 14, 1, 1}, {0, 150, size, Size, 14, 1, 0}, {0, P, size, Size, 14, 2, 1}}},
        {"a new touch between the columns still restarts the count",
         {{KEY_TOUCH, P, size, Size, 14, 1, 1},
          {0, P, size, Size, 14, 2, 1},
          {KEY_TOUCH, 150, size, Size, 14, 0, 0},
          {0, P, size, Size, 15, 1, 1}}},
        {"X Pos. changes in every frame up to 400",
         {{KEY_TOUCH, P, xpos, XPos, 76, 1, 1},
          {0, P, xpos, XPos, 77, 2, 1},
          {0, P, xpos, XPos, 78, 3, 1},
          {0, P, xpos, XPos, 79, 4, 1},
          {0, P, xpos, XPos, 80, 5, 1},
          {0, P, xpos, XPos, 81, 0, 1},
          {0, P, xpos, XPos, 82, 1, 1}}},
        {"X Pos. follows a slide to the other column at once",
         {{KEY_TOUCH, M, xpos, XPos, 74, 1, 1}, {0, P, xpos, XPos, 75, 2, 1}}},
    };
    for (const Hold& c : cases) {
        SCOPED_TRACE(c.what);
        game::reset_settings();
        open_settings();
        state.repeat_counter = 0;
        // The frames of a case are one continuous sequence with no reset between them, so each
        // expected row depends on the rows before it.
        for (size_t f = 0; f < c.frames.size(); f++) {
            SCOPED_TRACE(f + 1);
            const Frame& e = c.frames[f];
            settings_frame(e.keys, e.px, e.py);
            EXPECT_EQ(values()[e.row], e.value);
            EXPECT_EQ(state.repeat_counter, e.counter);
            EXPECT_EQ(state.text_drawn, e.redraw ? 0 : 1);
        }
    }
}

TEST_F(Menus, XPosStopsAt400WhileHeld) {
    open_settings();
    state.settings.glimby_x = 398;
    const int expected[] = {399, 400, 400, 400};
    for (size_t f = 0; f < std::size(expected); f++) {
        SCOPED_TRACE(f + 1);
        // Frame 1 is the new touch and the rest are held. X Pos. steps in every frame until the
        // bound, so 398 is at 400 after two.
        settings_frame(f == 0 ? KEY_TOUCH : 0, plus_px, row_py[XPos]);
        EXPECT_EQ(state.settings.glimby_x, expected[f]);
    }
}

// --- the preview ---

struct Preview {
    const char* what;
    Row row;
    int value;
    std::array<int16_t, 6> x;
    std::array<uint8_t, 6> gap_top;
    uint8_t glimby_y;
};

// Seeded with 1337 the generator draws 1141129364, 1939216967, 1253858053,
// 1108247758, 1646446198 and 14902414; pipe i adds i * 1337 to its draw.
TEST_F(Menus, PreviewLayout) {
    // A pipe's x is 20 plus i times width + spacing, 100 apart by default; with spacing 65535 the
    // sum 65570 becomes 34 in 16 bits, so pipe 1 is at 54. gap_top is 20 plus the sum modulo a
    // range, here 185 minus the gap height. By default that is 115, and 1141129364 leaves 4,
    // giving 24. At 185 the range is 0 and the gaps sit at 20; at 255 it is -70 and acts as 70.
    // glimby_y is 120 plus half the size, rounded down: 13 gives 126.
    const Preview cases[] = {
        {"the defaults", Size, 13, {20, 120, 220, 320, 420, 520}, {24, 119, 107, 124, 131, 59}, 126},
        {"a zero range", GapHeight, 185, {20, 120, 220, 320, 420, 520}, {20, 20, 20, 20, 20, 20}, 126},
        {"a negative range acts as its size",
         GapHeight,
         255,
         {20, 120, 220, 320, 420, 520},
         {24, 64, 27, 29, 46, 29},
         126},
        {"columns stored in 16 bits", Spacing, 65535, {20, 54, 88, 122, 156, 190}, {24, 119, 107, 124, 131, 59}, 126},
        {"the glimby's height from its size",
         Size,
         255,
         {20, 120, 220, 320, 420, 520},
         {24, 119, 107, 124, 131, 59},
         247},
    };
    for (const Preview& c : cases) {
        SCOPED_TRACE(c.what);
        game::reset_settings();
        set_value(c.row, c.value);
        // Marker values: the layout places the pipes and the glimby but must leave velocity and
        // score alone.
        state.flight.velocity = -7;
        state.flight.score = 9;
        game::layout_preview();
        for (int i = 0; i < 6; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(state.flight.pipes[i].x, c.x[i]);
            EXPECT_EQ(state.flight.pipes[i].gap_top, c.gap_top[i]);
        }
        EXPECT_EQ(state.flight.glimby_y, c.glimby_y);
        EXPECT_EQ(state.flight.velocity, -7);
        EXPECT_EQ(state.flight.score, 9);
    }
}

TEST_F(Menus, XShowsTheDefaultPreviewInTheSameFrame) {
    open_settings();
    // This gap height makes the range zero, so each gap_top is 20 before X is pressed.
    state.settings.gap_height = 185;
    state.settings.glimby_size = 40;
    settings_frame(0, 0, 0);
    // Proves that the edited preview was laid out first; otherwise the 124 below could have been
    // there from the start.
    ASSERT_EQ(state.flight.pipes[3].gap_top, 20);
    // X restores the defaults before the preview is laid out, so pipe 3 goes from 20 to 124, and
    // glimby_y follows size 13 instead of 40: 120 + 6.
    settings_frame(KEY_X, 0, 0);
    EXPECT_EQ(state.screen, game::SettingsMenu);
    EXPECT_EQ(state.flight.glimby_y, 126);
    EXPECT_EQ(state.flight.pipes[3].gap_top, 124);
}

}  // namespace
