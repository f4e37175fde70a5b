// The X server going away under a running window (it crashed, or was
// killed): the game ends as for a closed window, with one line and status
// 3, and everything it wrote is whole: the recording replays to the frames
// that ran, and the card holds what those frames saved. Xlib's own
// handler would end the program at once, in the middle of its outputs.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/window_fixture.h"

namespace {

using namespace window_test;

constexpr int display_lost_status = 3;
const std::string said_lost = "glimby-pixel: the display went away\n";

struct LostCase {
    const char* name;
    bool window_manager;
    bool paused;  // the game waits for events, not for its next frame
    const char* renderer;
};

void PrintTo(const LostCase& c, std::ostream* out) { *out << c.name; }

class XServerKilled : public WindowOnXvfb {
protected:
    // The server dies as a crash kills it: no goodbye to its clients.
    void kill_display() {
        xvfb_->signal(SIGKILL);
        ASSERT_NE(xvfb_->wait_for(60), -1);
    }
};

class DisplayLost : public XServerKilled, public ::testing::WithParamInterface<LostCase> {};

TEST_P(DisplayLost, EndsTheGameWithEverythingWritten) {
    if (GetParam().window_manager) {
        ASSERT_TRUE(start_wm()) << "openbox did not start";
    }
    // A flight that sets a highscore, then the keyboard's (idle) frames.
    write_file(dir_ + "/flight.replay", test_support::scoring_flights(1));
    std::vector<std::string> vars = env();
    vars.push_back(std::string("GLIMBY_RENDERER=") + GetParam().renderer);
    game_ = std::make_unique<Process>(
        std::vector<std::string>{GLIMBY_BINARY, "--sd", dir_ + "/sd", "--replay", dir_ + "/flight.replay", "--record",
                                 dir_ + "/live.replay", "--frame-log", dir_ + "/window.log"},
        vars, dir_ + "/game.out", dir_ + "/game.err");
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    const std::string card = dir_ + "/sd/glimbypixel.bin";
    ASSERT_TRUE(eventually([&] { return !read_file(card).empty(); })) << "no highscore saved";
    if (GetParam().paused) {
        // The sky between the pipes on the game-over page.
        ASSERT_TRUE(game_caught_up(window, 100, 200)) << "the game did not pause";
    }
    kill_display();

    EXPECT_EQ(game_->wait_for(60), display_lost_status);
    EXPECT_EQ(read_file(dir_ + "/game.err"), said_lost);
    EXPECT_EQ(replays_alike(dir_ + "/live.replay", dir_ + "/window.log"), "");
    EXPECT_TRUE(read_file(card) == read_file(dir_ + "/replay-card/glimbypixel.bin"))
        << "the card is not what the frames that ran saved";
}

INSTANTIATE_TEST_SUITE_P(Window, DisplayLost,
                         ::testing::Values(LostCase{"Playing", false, false, "software"},
                                           LostCase{"PlayingOnTheRenderer", false, false, "accelerated"},
                                           LostCase{"Paused", false, true, "software"},
                                           LostCase{"UnderAWindowManager", true, false, "software"}),
                         [](const ::testing::TestParamInfo<LostCase>& info) { return info.param.name; });

// The viewer (--watch) writes nothing, but ends the same way.
TEST_F(XServerKilled, WhileWatchingEndsTheViewer) {
    write_file(dir_ + "/flight.replay", test_support::scoring_flights(1));
    Process viewer({GLIMBY_BINARY, "--watch", dir_ + "/flight.replay"}, env(), dir_ + "/game.out", dir_ + "/game.err");
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    // Killed once the run shows (the top screen's sky at its corner), not
    // while SDL still makes the window: Xlib then exits, with status 1.
    ASSERT_TRUE(wait_for_colour(window, 19, 19, "150,150,255"));
    kill_display();
    EXPECT_EQ(viewer.wait_for(60), display_lost_status);
    EXPECT_EQ(read_file(dir_ + "/game.err"), said_lost);
}

}  // namespace
