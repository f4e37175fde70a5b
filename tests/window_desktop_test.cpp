// The window on desktops of the sizes players have, with a window manager
// (openbox) and without one: the first size, which fills the desktop, and
// the scaling hotkey; fullscreen where no window manager grants it; the
// window destroyed from outside in every state; the smallest size; and the
// place the window comes back at. Each test starts its own Xvfb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window_fixture.h"

namespace {

using namespace window_test;

class WindowOnLaptop : public WindowOnXvfb {
protected:
    std::string screen() const override { return "1366x768x24"; }
};

class WindowOnSmallLaptop : public WindowOnXvfb {
protected:
    std::string screen() const override { return "1280x720x24"; }
};

// Without a scale asked for, the first window is the largest that fits the
// desktop, with auto scaling: on a laptop the stacked screens at 768 / 480
// = 1.6 (whole scale 1 would use 62% of the room), on 1280 x 720 at 1.5.
TEST_F(WindowOnLaptop, FirstWindowFillsTheDesktop) {
    start_game({});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(wait_for_geometry(window, "640x768"), "640x768");
    EXPECT_EQ(read_file(dir_ + "/game.err"), "");
}

TEST_F(WindowOnSmallLaptop, FirstWindowFillsTheDesktop) {
    start_game({});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(wait_for_geometry(window, "600x720"), "600x720");
}

// --layout large on 1080p: 1120 x 480 at 12/7, not at scale 1.
TEST_F(WindowOnFullHd, LargeLayoutFillsTheDesktop) {
    start_game({"--layout", "large"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(wait_for_geometry(window, "1920x823"), "1920x823");
}

// F9 goes through the scalings, auto, whole, fit, and says which: on the
// laptop's 640 x 768 the stacked screens fill the window at 1.6 (auto and
// fit), or sit at scale 1 in the middle (whole).
TEST_F(WindowOnLaptop, ScalingHotkeyCyclesTheScaling) {
    write_file(dir_ + "/still.replay", "- *100000\n");
    start_game({"--replay", dir_ + "/still.replay"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_EQ(wait_for_geometry(window, "640x768"), "640x768");
    const auto corner_is = [&](const std::string& rgb) {
        Image shot;
        for (int i = 0; i < 50 && shot.at(10, 10) != rgb; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            shot = capture(window);
        }
        return shot.at(10, 10);
    };
    const std::string sky = "150,150,255", black = "0,0,0";
    EXPECT_EQ(corner_is(sky), sky) << "auto: the top screen reaches the corner";
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F9"}), 0);
    EXPECT_EQ(corner_is(black), black) << "whole: scale 1, centred";
    // The notice says so, in white near the bottom.
    Image shot = capture(window);
    int white = 0;
    for (int y = 700; y < 768; y++) {
        for (int x = 0; x < 640; x++) white += shot.at(x, y) == "255,255,255";
    }
    EXPECT_GT(white, 50) << "no notice of the scaling";
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F9"}), 0);
    EXPECT_EQ(corner_is(sky), sky) << "fit";
}

// xdotool windowclose destroys the window under the program's feet, in
// either way of drawing, windowed or fullscreen, with a window manager or
// none: it ends as if closed, with status 0, the recording and the frame
// log whole. It once hung for good in SDL's wait for the window to be
// unmapped, deaf to SIGTERM.
TEST_F(WindowOnXvfb, DestroyedFromOutsideInEveryStateEndsLikeClosing) {
    for (const bool managed : {false, true}) {
        if (managed) {
            ASSERT_TRUE(start_wm()) << read_file(dir_ + "/wm.err");
        }
        for (const char* renderer : {"software", "accelerated"}) {
            for (const char* fullscreen : {"no", "yes"}) {
                SCOPED_TRACE(std::string(managed ? "openbox, " : "no window manager, ") + renderer + ", fullscreen " +
                             fullscreen);
                write_file(dir_ + "/c.ini", std::string("[window]\nscale = 1\nfullscreen = ") + fullscreen + "\n");
                std::vector<std::string> vars = env();
                vars.push_back(std::string("GLIMBY_RENDERER=") + renderer);
                game_ = std::make_unique<Process>(
                    std::vector<std::string>{GLIMBY_BINARY, "--sd", dir_ + "/sd", "--config", dir_ + "/c.ini",
                                             "--record", dir_ + "/live.replay", "--frame-log", dir_ + "/window.log"},
                    vars, dir_ + "/game.out", dir_ + "/game.err");
                const std::string window = find_window();
                ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
                const bool full = fullscreen[0] == 'y';
                const std::string size = full ? "1280x1024" : "400x480";
                EXPECT_EQ(wait_for_geometry(window, size), size);
                // Frames have run once the top screen's sky shows.
                Image shot;
                for (int i = 0; i < 100 && shot.at(full ? 640 : 200, full ? 272 : 100) != "150,150,255"; i++) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    shot = capture(window);
                }
                ASSERT_EQ(tool({"xdotool", "windowclose", window}), 0);
                EXPECT_EQ(game_->wait_for(20), 0) << read_file(dir_ + "/game.err");
                EXPECT_EQ(read_file(dir_ + "/game.err"), "");
                EXPECT_EQ(replays_alike(dir_ + "/live.replay", dir_ + "/window.log"), "");
                game_.reset();
                std::system(("rm -rf '" + dir_ + "/.local/state'").c_str());
            }
        }
    }
}

// With no window manager SDL once took the window for fullscreen while the
// X server left it as it was: black, and F11 could not undo it. The window
// now covers the display itself, shows the screens there, and F11 puts it
// back where and as big as it was.
TEST_F(WindowOnXvfb, FullscreenWithoutWindowManager) {
    write_file(dir_ + "/still.replay", "- *100000\n");
    start_game({"--replay", dir_ + "/still.replay", "--scale", "1"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_EQ(wait_for_geometry(window, "400x480"), "400x480");
    const std::string before = position(window);
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F11"}), 0);
    EXPECT_EQ(wait_for_geometry(window, "1280x1024"), "1280x1024");
    EXPECT_EQ(position(window), "0,0");
    // The stacked screens at whole scale 2 in the middle: the sky of the top
    // screen at its centre.
    Image shot;
    for (int i = 0; i < 50 && shot.at(640, 272) != "150,150,255"; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shot = capture(window);
    }
    EXPECT_EQ(shot.at(640, 272), "150,150,255");
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F11"}), 0);
    EXPECT_EQ(wait_for_geometry(window, "400x480"), "400x480");
    EXPECT_EQ(position(window), before);
    EXPECT_EQ(read_file(dir_ + "/game.err"), "");
}

// The window is never smaller than the screens pixel for pixel (the layout
// at scale 1), with a window manager that holds it there or none; and a
// state file that keeps a smaller size is damaged and left alone.
TEST_F(WindowOnXvfb, NeverSmallerThanTheScreensPixelForPixel) {
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "openbox" : "no window manager");
        if (managed) {
            ASSERT_TRUE(start_wm()) << read_file(dir_ + "/wm.err");
        }
        start_game({"--scale", "1"});
        const std::string window = find_window();
        ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
        ASSERT_EQ(wait_for_geometry(window, "400x480"), "400x480");
        ASSERT_EQ(tool({"xdotool", "windowsize", window, "8", "8"}), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(wait_for_geometry(window, "400x480"), "400x480");
        game_->signal(SIGTERM);
        EXPECT_EQ(game_->wait_for(10), 143);
        game_.reset();
        for (int i = 0; i < 50 && tool({"xdotool", "search", "--name", "Glimby Pixel"}) == 0; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    std::system(("mkdir -p '" + dir_ + "/.local/state/glimby-pixel'").c_str());
    write_file(dir_ + "/.local/state/glimby-pixel/window.ini", "[window]\nlayout = stacked\nwidth = 1\nheight = 1\n");
    start_game({});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_NE(geometry(window), "1x1");
    EXPECT_EQ(wait_for_geometry(window, "800x960"), "800x960") << "the first size, as with no state";
}

// The window comes back where it was left, under a window manager too (its
// own area where it was, the frame around it); a place that is no longer on
// the desktop (a screen unplugged) is moved onto it.
TEST_F(WindowOnXvfb, PlaceComesBackInsideTheDesktop) {
    ASSERT_TRUE(start_wm()) << read_file(dir_ + "/wm.err");
    start_game({"--scale", "1"});
    std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_EQ(wait_for_geometry(window, "400x480"), "400x480");
    ASSERT_EQ(tool({"xdotool", "windowmove", window, "300", "200"}), 0);
    std::string left;
    for (int i = 0; i < 50 && (left = position(window)) == "?,?"; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    left = position(window);
    game_->signal(SIGTERM);
    ASSERT_EQ(game_->wait_for(10), 143);
    game_.reset();
    start_game({});
    window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(wait_for_geometry(window, "400x480"), "400x480");
    EXPECT_EQ(position(window), left);
    game_->signal(SIGTERM);
    ASSERT_EQ(game_->wait_for(10), 143);
    game_.reset();

    // Left on a screen to the right that is gone now: back on this one, at
    // its right edge (the frame inside too).
    const std::string state = read_file(dir_ + "/.local/state/glimby-pixel/window.ini");
    const size_t x = state.find("\nx = ");
    ASSERT_NE(x, std::string::npos) << state;
    write_file(dir_ + "/.local/state/glimby-pixel/window.ini",
               state.substr(0, x) + "\nx = 3000" + state.substr(state.find('\n', x + 1)));
    start_game({});
    window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(wait_for_geometry(window, "400x480"), "400x480");
    const std::string place = position(window);
    const int placed_x = std::stoi(place.substr(0, place.find(',')));
    EXPECT_GE(placed_x, 1280 - 400 - 8) << place;
    EXPECT_LE(placed_x + 400, 1280) << place;
}

}  // namespace
