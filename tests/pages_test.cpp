// The bottom-screen pages as the console shows them: every page is checked
// cell by cell against the whole 40 x 30 grid.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/text_pages.h"
#include "platform/port.h"
#include "stub_backend.h"
#include "test_support.h"

namespace {

using test_support::Grid;
using test_support::place;

// Clears the layers on both sides of a test, so that neither an earlier test's output nor this
// one's reaches another. It does not touch `game::state`; the tests set that back themselves for
// each case.
class Pages : public ::testing::Test {
protected:
    void SetUp() override { test_support::reset_all_layers(); }
    void TearDown() override { test_support::reset_all_layers(); }
};

// Writes junk into every cell, so a page that skips its clear shows.
void scribble() {
    // Rows and columns count from 0, as in the grid: a later test writes at `3;3` and expects its
    // text at row 3, column 3. No expected page holds a '%', so a cell left over is always a
    // mismatch.
    for (int r = 0; r < platform::console_rows; r++) {
        const std::string row = "\x1b[" + std::to_string(r) + ";0f" + std::string(platform::console_columns, '%');
        platform::console_write(row.data(), row.size());
    }
}

// The expected pages are spelled out here rather than taken from the game, so a wrong text or
// position there cannot also slip into the expectation. A broken game swaps the name on row 8 for
// two lines on rows 6 and 7; the highscore is shown either way.
Grid title_page(const std::string& highscore, bool intact) {
    Grid g = test_support::blank_grid();
    place(g, 12, 11, "Press A to start");
    place(g, 14, 10, "Press START to exit");
    place(g, 17, 15, "Highscore");
    place(g, 19, 18, highscore);
    place(g, 0, 0, "Ver. 1.1");
    place(g, 28, 6, "Tap here to break the game");
    if (intact) {
        place(g, 8, 13, "Glimby Pixel");
    } else {
        place(g, 6, 10, "You broke the game!");
        place(g, 7, 7, "Highscore won't be saved.");
    }
    return g;
}

Grid score_page(const std::string& score) {
    Grid g = test_support::blank_grid();
    place(g, 8, 16, "Score");
    place(g, 10, 18, score);
    return g;
}

// highscore empty: the flight raised it, and the page says so instead.
Grid game_over_page(const std::string& score, const std::string& highscore) {
    // The text "0" is not empty, so a highscore of 0 is still expected as a number under its
    // heading.
    Grid g = test_support::blank_grid();
    place(g, 6, 14, "GAME OVER");
    place(g, 9, 16, "Score");
    place(g, 11, 18, score);
    place(g, 28, 6, "Tap here to break the game");
    if (highscore.empty()) {
        place(g, 15, 12, "NEW HIGHSCORE!");
    } else {
        place(g, 14, 14, "Highscore");
        place(g, 16, 18, highscore);
    }
    place(g, 19, 4, "Press Y or tap here to restart");
    place(g, 21, 10, "Press START to exit");
    return g;
}

// `values` needs ten entries in the order of the labels, as they are read by index without a
// check. Entry i is on row 2 * i + 5: the first on row 5, the last on row 23, clear of the warning
// that starts on row 26.
Grid settings_page(const std::vector<std::string>& values) {
    Grid g = test_support::blank_grid();
    place(g, 1, 1, "A: Confirm   X: Default");
    place(g, 2, 1, "B: Exit with default settings");
    place(g, 26, 0, "Messing with these can");
    place(g, 27, 0, "cause crash/freeze.");
    const char* labels[10] = {"Glimby Size", "Pipe Width",   "Hor. Pipe Space", "Ver. Pipe Space", "Floor Height",
                              "Flap Power",  "Vel. Divider", "Gravity",         "Speed",           "X Pos."};
    for (int i = 0; i < 10; i++) {
        place(g, 2 * i + 5, 16, "-");
        place(g, 2 * i + 5, 22, "+");
    }
    for (int i = 0; i < 10; i++) {
        place(g, 2 * i + 5, 0, labels[i]);
    }
    // The values come last: a five-digit value covers its row's "+".
    for (int i = 0; i < 10; i++) {
        // Starting at column 18, "65535" ends on column 22, where the "+" stands, while "-128"
        // ends on 21 and leaves it visible.
        place(g, 2 * i + 5, 18, values[i]);
    }
    return g;
}

// The braces fill the settings by position, so the parameters must keep the order of the fields.
// The first ten are the page's rows from top to bottom; the closing 6 goes to a field that has no
// row.
void set_settings(uint8_t size, uint8_t width, uint16_t spacing, uint8_t gap, uint8_t floor, int8_t flap,
                  int8_t divider, int8_t gravity, int8_t speed, uint16_t x) {
    game::state.settings = {size, width, spacing, gap, floor, flap, divider, gravity, speed, x, 6};
}

// `expected` is built together with the table, before anything is drawn, while `set_up` runs
// later, on a state that was just cleared.
struct Case {
    const char* name;
    std::function<void()> set_up;
    Grid expected;
};

TEST_F(Pages, EachPageAsTheConsoleShowsIt) {
    using game::state;
    const std::vector<Case> cases = {
        {"title, defaults, no highscore",
         [] {
             game::reset_settings();
             state.screen = game::Title;
         },
         title_page("0", true)},
        {"title of a broken game",
         [] {
             game::reset_settings();
             state.game_intact = 0;
             state.highscore = 4660;
             state.screen = game::Title;
         },
         title_page("4660", false)},
        {"title with the largest highscore",
         [] {
             game::reset_settings();
             state.highscore = 65535;
             state.screen = game::Title;
         },
         title_page("65535", true)},
        {"score page at the start of a flight",
         [] {
             // No screen is chosen here: the score page has to follow from the cleared state and
             // these two calls.
             game::reset_settings();
             game::reset_flight();
         },
         score_page("0")},
        {"score page, largest score",
         [] {
             game::reset_settings();
             state.screen = game::Playing;
             state.flight.score = 65535;
         },
         score_page("65535")},
        {"game over below the highscore",
         [] {
             game::reset_settings();
             state.screen = game::GameOver;
             state.flight.score = 7;
             state.highscore = 12;
         },
         game_over_page("7", "12")},
        {"game over, nothing scored",
         [] {
             game::reset_settings();
             state.screen = game::GameOver;
         },
         game_over_page("0", "0")},
        {"game over with a new highscore",
         [] {
             game::reset_settings();
             state.screen = game::GameOver;
             state.flight.score = 300;
             state.highscore = 300;
             // This flag decides, not the numbers: in the case before, score and highscore are
             // equal too, both 0, and the highscore is expected as usual.
             state.new_highscore = 1;
         },
         game_over_page("300", "")},
        {"settings with the defaults",
         [] {
             game::reset_settings();
             state.screen = game::SettingsMenu;
         },
         settings_page({"13", "35", "65", "70", "15", "17", "3", "1", "2", "75"})},
        {"settings at the ends of their ranges",
         [] {
             // Together with the next case this takes signed settings to both signs. A -1 printed
             // as an unsigned byte would show as 255, and -128 as 128.
             set_settings(0, 255, 65535, 255, 237, 127, 0, -1, -128, 400);
             state.screen = game::SettingsMenu;
         },
         settings_page({"0", "255", "65535", "255", "237", "127", "0", "-1", "-128", "400"})},
        {"settings, other signed ends",
         [] {
             set_settings(255, 0, 0, 0, 5, -128, -1, 127, 1, 1);
             state.screen = game::SettingsMenu;
         },
         settings_page({"255", "0", "0", "0", "5", "-128", "-1", "127", "1", "1"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a value such as the highscore of 65535 would carry over into later cases
        // that do not set it.
        game::state = {};
        c.set_up();
        // Set after `set_up`, so that the page counts as not yet drawn whatever the set-up calls
        // did; with a 1 here nothing would be written over the junk.
        game::state.text_drawn = 0;
        test_support::on_console([] {
            scribble();
            game::draw_text_page();
        });
        EXPECT_EQ(game::state.text_drawn, 1);
        const Grid shown = test_support::console_grid();
        EXPECT_EQ(shown, c.expected) << "shown:" << test_support::show(shown)
                                     << "expected:" << test_support::show(c.expected);
    }
}

// Two checks work together: the version shows a write even if it leaves the same characters, and
// the grid shows that the text already there is untouched.
TEST_F(Pages, NothingIsWrittenWhileThePageIsCurrent) {
    for (game::ScreenState screen : {game::Playing, game::GameOver, game::Title, game::SettingsMenu}) {
        SCOPED_TRACE(int(screen));
        game::state = {};
        game::reset_settings();
        game::state.screen = screen;
        game::state.text_drawn = 1;
        const std::string mark = "\x1b[3;3fstill here";
        uint64_t version = 0;
        test_support::on_console([&] {
            platform::console_write(mark.data(), mark.size());
            // Taken after the mark is written, so that the mark's own write does not count as a
            // change.
            version = platform::console_version();
            game::draw_text_page();
        });
        EXPECT_EQ(platform::console_version(), version);
        // Blank but for the mark, since `SetUp` cleared the layers. The rounds need no clearing in
        // between, as each writes the same mark to the same cells.
        Grid expected = test_support::blank_grid();
        place(expected, 3, 3, "still here");
        EXPECT_EQ(test_support::console_grid(), expected);
        EXPECT_EQ(game::state.text_drawn, 1);
    }
}

}  // namespace
