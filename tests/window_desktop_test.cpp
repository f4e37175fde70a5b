// The window on desktops of the sizes players have, with a window manager
// (openbox) and without one: the first size, which fills the desktop, and
// the scaling hotkey; fullscreen where no window manager grants it; the
// window destroyed from outside in every state; the smallest size; and the
// place the window comes back at. Each test starts its own Xvfb.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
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
        eventually([&] { return (shot = capture(window)).at(10, 10) == rgb; });
        return shot.at(10, 10);
    };
    const std::string sky = "150,150,255", black = "0,0,0";
    EXPECT_EQ(corner_is(sky), sky) << "auto: the top screen reaches the corner";
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F9"}), 0);
    EXPECT_EQ(corner_is(black), black) << "whole: scale 1, centred";
    // The notice says so, in white on the bottom screen (from 384 down),
    // above "Tap here to break the game" (from 384 + 215 at scale 1).
    Image shot = capture(window);
    int white = 0;
    for (int y = 384; y < 599; y++) {
        for (int x = 0; x < 640; x++) white += shot.at(x, y) == "255,255,255";
    }
    EXPECT_GT(white, 50) << "no notice of the scaling";
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F9"}), 0);
    EXPECT_EQ(corner_is(sky), sky) << "fit";
}

// The help and the notices are drawn pixel for pixel at whatever size the
// window has: on a laptop at the smallest stacked window (400 x 480) the
// help is laid out for 46 columns, every letter whole; in the side
// layout's smallest window (720 x 240) it comes in pages. They were once
// squeezed until "the controls" read "Lhe cuulruls".
TEST_F(WindowOnLaptop, HelpAndNoticesDrawnPixelForPixel) {
    write_file(dir_ + "/still.replay", "- *100000\n");
    start_game({"--replay", dir_ + "/still.replay", "--scale", "1"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_EQ(wait_for_geometry(window, "400x480"), "400x480");
    ASSERT_TRUE(wait_for_colour(window, 200, 100, "150,150,255")) << "no frame drawn";
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F1"}), 0);
    ShownPanel help;
    eventually([&] {
        help = read_panel(capture(window));
        return !help.rows.empty() && help.rows[0] == "Glimby Pixel: the controls";
    });
    ASSERT_FALSE(help.rows.empty());
    EXPECT_EQ(help.rows[0], "Glimby Pixel: the controls");
    EXPECT_EQ(help.k, 1);
    EXPECT_LE(help.w, 400 - 16);
    // Every page's letters whole, to the last page (the help fills more
    // than one page here since it lists "Watch the best run" too).
    for (int page = 0; page < 4; page++) {
        for (const std::string& row : help.rows) {
            EXPECT_EQ(row.find('?'), std::string::npos) << "a letter not whole: " << row;
        }
        if (help.rows.empty() || help.rows.back() != "Any key: more; F2: controls") break;
        const std::string turned = help.rows[0];
        ASSERT_EQ(tool({"xdotool", "key", "--window", window, "space"}), 0);
        eventually([&] {
            help = read_panel(capture(window));
            return !help.rows.empty() && help.rows[0] != turned;
        });
        EXPECT_EQ(help.k, 1);
    }
    EXPECT_EQ(help.rows.back(), "Any key closes the help; F2: controls");
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "Escape"}), 0);  // closes the help

    // The screenshot's notice, a long path, wrapped near the bottom.
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F12"}), 0);
    ShownPanel notice;
    eventually([&] {
        notice = read_panel(capture(window), 240);
        return !notice.rows.empty() && notice.rows[0] == "Screenshot saved to";
    });
    ASSERT_FALSE(notice.rows.empty());
    EXPECT_EQ(notice.rows[0], "Screenshot saved to");
    ASSERT_GE(notice.rows.size(), 2u);
    EXPECT_EQ(notice.rows[1].rfind("  " + dir_.substr(0, 20), 0), 0u) << notice.rows[1];

    // Side by side the help takes pages; a key turns them.
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F10"}), 0);
    ASSERT_EQ(wait_for_geometry(window, "720x240"), "720x240");
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F1"}), 0);
    help = ShownPanel{};
    const std::string more = "Any key: more; F2: controls";
    eventually([&] {
        help = read_panel(capture(window));
        return !help.rows.empty() && help.rows.back() == more;
    });
    ASSERT_FALSE(help.rows.empty());
    EXPECT_EQ(help.rows[0], "Glimby Pixel: the controls");
    EXPECT_EQ(help.rows.back(), more);
    EXPECT_LE(help.h, 240 - 16);
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "space"}), 0);
    eventually([&] {
        help = read_panel(capture(window));
        return help.rows.empty() || help.rows[0] != "Glimby Pixel: the controls";
    });
    ASSERT_FALSE(help.rows.empty());
    EXPECT_NE(help.rows[0], "Glimby Pixel: the controls") << "the next page";
}

// The controls page (F2): Down to B, Enter, then the new key N, Escape to
// leave: the configuration file gets B = N, its comments and other entries
// as they were, and N is B at once. A run with it all, a click on the top
// screen, fast-forward and slow motion held, the scaling and the layout
// changed, and START asked and answered, is recorded and replays headless
// to the same frame log.
TEST_F(WindowOnXvfb, ControlsPageAndEveryFeatureReplayAlike) {
    const std::string ini = dir_ + "/mine.ini";
    const std::string mine =
        "# my own\n"
        "[window]\n"
        "layout = stacked ; as I like it\n"
        "\n"
        "[keyboard]\n"
        "# jump on K too\n"
        "A = K, Space\n";
    write_file(ini, mine);
    start_game(
        {"--config", ini, "--scale", "1", "--record", dir_ + "/live.replay", "--frame-log", dir_ + "/window.log"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_EQ(tool({"xdotool", "windowfocus", "--sync", window}), 0);
    ASSERT_EQ(tool({"xdotool", "key", "--delay", "200", "F2", "Down", "Return", "n", "Escape"}), 0);
    eventually([&] { return read_file(ini) != mine; });
    EXPECT_EQ(read_file(ini), mine + "B = N\n");
    EXPECT_NE(read_file(dir_ + "/game.err").find("the controls are kept in " + ini), std::string::npos)
        << read_file(dir_ + "/game.err");
    // Start a flight with K, flap with N (B now) and a tap, fast and slow.
    ASSERT_EQ(tool({"xdotool", "key", "--delay", "300", "k", "n", "n"}), 0);
    // A click on the top screen flaps, recorded as A.
    ASSERT_EQ(tool({"xdotool", "mousemove", "--window", window, "200", "100", "click", "1"}), 0);
    ASSERT_EQ(tool({"xdotool", "keydown", "Tab", "sleep", "0.5", "keyup", "Tab"}), 0);
    ASSERT_EQ(tool({"xdotool", "key", "--delay", "300", "n", "F9", "n"}), 0);
    ASSERT_EQ(tool({"xdotool", "keydown", "shift", "sleep", "0.5", "keyup", "shift"}), 0);
    ASSERT_EQ(tool({"xdotool", "key", "--delay", "300", "n", "F10", "n", "Return", "y", "n"}), 0);
    ASSERT_TRUE(quit_by_start(window));
    ASSERT_EQ(game_->wait_for(60), 0) << read_file(dir_ + "/game.err");
    const std::string recording = read_file(dir_ + "/live.replay");
    EXPECT_TRUE(recording.find("\nB ") != std::string::npos || recording.find("\nB\n") != std::string::npos)
        << "N is B: " << recording;
    EXPECT_EQ(recording.find("START"), recording.rfind("START")) << "only the START that reached the game";
    EXPECT_EQ(replays_alike(dir_ + "/live.replay", dir_ + "/window.log"), "");
}

// A key named for two actions is said with its FILE:LINE, and the later
// entry keeps it: Space pauses, and is A no more.
TEST_F(WindowOnXvfb, KeyClashIsSaidAndTheLaterEntryWins) {
    const std::string ini = dir_ + "/clash.ini";
    write_file(ini, "[keyboard]\n# Space pauses\npause = Space\n");
    start_game({"--config", ini, "--scale", "1", "--record", dir_ + "/live.replay"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(read_file(dir_ + "/game.err"),
              "glimby-pixel: " + ini + ":3: pause = Space: Space was A's; now it is pause's only\n");
    ASSERT_EQ(tool({"xdotool", "windowfocus", "--sync", window}), 0);
    // Space pauses, a click resumes, A still starts; then START, answered.
    ASSERT_EQ(tool({"xdotool", "key", "--delay", "300", "space"}), 0);
    ASSERT_EQ(tool({"xdotool", "mousemove", "--window", window, "200", "100", "click", "1"}), 0);
    ASSERT_EQ(tool({"xdotool", "key", "--delay", "300", "a"}), 0);
    ASSERT_TRUE(quit_by_start(window));
    ASSERT_EQ(game_->wait_for(60), 0) << read_file(dir_ + "/game.err");
    const std::string recording = read_file(dir_ + "/live.replay");
    int a_lines = 0;
    std::istringstream lines(recording);
    for (std::string line; std::getline(lines, line);) a_lines += line.rfind("A ", 0) == 0 || line == "A";
    EXPECT_EQ(a_lines, 1) << "only the A key was A: " << recording;
}

// START read from a replay reaches the game at once: the window ends with
// the replay's START, asking nothing.
TEST_F(WindowOnXvfb, StartFromAReplayEndsAtOnce) {
    write_file(dir_ + "/short.replay", "- *30\nSTART\n");
    start_game(
        {"--replay", dir_ + "/short.replay", "--record", dir_ + "/live.replay", "--frame-log", dir_ + "/window.log"});
    EXPECT_EQ(game_->wait_for(60), 0) << read_file(dir_ + "/game.err");
    EXPECT_EQ(replays_alike(dir_ + "/live.replay", dir_ + "/window.log"), "");
    EXPECT_NE(read_file(dir_ + "/live.replay").find("START"), std::string::npos);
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
                ASSERT_TRUE(wait_for_colour(window, full ? 640 : 200, full ? 272 : 100, "150,150,255"));
                ASSERT_EQ(tool({"xdotool", "windowclose", window}), 0);
                EXPECT_EQ(game_->wait_for(60), 0) << read_file(dir_ + "/game.err");
                EXPECT_EQ(read_file(dir_ + "/game.err"), "");
                EXPECT_EQ(replays_alike(dir_ + "/live.replay", dir_ + "/window.log"), "");
                game_.reset();
                std::system(("rm -rf '" + dir_ + "/.local/state'").c_str());
            }
        }
    }
}

// The controls page changes only the lines of the actions it changed:
// another action's entry that does not read, the comment on the changed
// line, a heading with blanks, and an edit made on disk while the page
// showed all stay byte for byte. A file made read-only is left as it is,
// with a line and a notice, and the new key works until the game ends.
TEST_F(WindowOnXvfb, ControlsPageKeepsThePlayersFile) {
    const std::string ini = dir_ + "/mine.ini";
    const std::string mine =
        "; my own\n"
        "[ keyboard ]\n"
        "X = Spcae\n"
        "A = K, Space ; jump\n"
        "B = B\n";
    write_file(ini, mine);
    start_game({"--config", ini, "--scale", "1", "--record", dir_ + "/live.replay"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_EQ(wait_for_geometry(window, "400x480"), "400x480");
    ASSERT_EQ(tool({"xdotool", "windowfocus", "--sync", window}), 0);
    // The page says what the last key did at its foot.
    const auto page_says = [&](const std::string& text) {
        return eventually([&] {
            const ShownPanel page = read_panel(capture(window));
            for (const std::string& row : page.rows) {
                if (row.find(text) != std::string::npos) return true;
            }
            return false;
        });
    };
    ASSERT_EQ(tool({"xdotool", "key", "--delay", "200", "F2", "Return", "j"}), 0);
    ASSERT_TRUE(page_says("J is A now"));
    const std::string edited = mine.substr(0, mine.size() - 2) + "N\n";  // B = N, made meanwhile
    write_file(ini, edited);
    ASSERT_EQ(tool({"xdotool", "key", "Escape"}), 0);
    eventually([&] { return read_file(ini) != edited; });
    EXPECT_EQ(read_file(ini),
              "; my own\n"
              "[ keyboard ]\n"
              "X = Spcae\n"
              "A = J ; jump\n"
              "B = N\n");

    const std::string kept = read_file(ini);
    ASSERT_EQ(chmod(ini.c_str(), 0444), 0);
    ASSERT_EQ(tool({"xdotool", "key", "--delay", "200", "F2", "Return", "m"}), 0);
    ASSERT_TRUE(page_says("M is A now"));
    ASSERT_EQ(tool({"xdotool", "key", "Escape"}), 0);
    eventually([&] { return count_in_errors("read-only") > 0; });
    EXPECT_NE(read_file(dir_ + "/game.err")
                  .find("the controls are not kept: " + ini + " is read-only; they last until the game ends"),
              std::string::npos)
        << read_file(dir_ + "/game.err");
    ShownPanel notice;
    eventually([&] {
        notice = read_panel(capture(window), 240);
        return !notice.rows.empty() && notice.rows[0].rfind("Read-only file", 0) == 0;
    });
    ASSERT_FALSE(notice.rows.empty()) << "no notice";
    EXPECT_EQ(notice.rows[0].rfind("Read-only file", 0), 0u) << notice.rows[0];
    EXPECT_EQ(read_file(ini), kept);
    struct stat st;
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // M is A for the rest of the session.
    ASSERT_EQ(tool({"xdotool", "key", "--delay", "300", "m", "m"}), 0);
    ASSERT_EQ(tool({"xdotool", "windowclose", window}), 0);
    ASSERT_EQ(game_->wait_for(60), 0) << read_file(dir_ + "/game.err");
    const std::string recording = read_file(dir_ + "/live.replay");
    EXPECT_TRUE(recording.find("\nA ") != std::string::npos || recording.find("\nA\n") != std::string::npos)
        << "M is A: " << recording;
}

// The configuration file's problems are said on standard error and, once,
// in the window's notice: the first whole, how many more there are.
TEST_F(WindowOnXvfb, ConfigurationErrorsShownInTheWindowToo) {
    const std::string ini = dir_ + "/c.ini";
    write_file(ini, "[keyboard]\nX = Spcae\nY = Nope\n");
    start_game({"--config", ini, "--scale", "1"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_EQ(wait_for_geometry(window, "400x480"), "400x480");
    std::string said;
    eventually([&] {
        said.clear();
        for (const std::string& row : read_panel(capture(window), 240).rows) {
            said += row.substr(row.find_first_not_of(' ')) + " ";
        }
        return said.find("more on standard error") != std::string::npos;
    });
    EXPECT_NE(said.find(ini + ":2: X = Spcae: no key called 'Spcae' (1 more on standard error)"), std::string::npos)
        << said;
    EXPECT_EQ(count_in_errors("no key called"), 2);
}

// What the window says lies on the bottom screen, so that no play on the
// top screen is hidden (at scale 1 the top screen is the window's rows 0
// to 239): the pause box while stepping frame by frame, and the notices
// above "Tap here to break the game" (the bottom screen's rows from 215).
TEST_F(WindowOnXvfb, PauseBoxAndNoticesHideNoPlay) {
    start_game({"--scale", "1"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_EQ(wait_for_geometry(window, "400x480"), "400x480");
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "p", "period", "period"}), 0);
    ShownPanel box;
    eventually([&] { return !(box = read_panel(capture(window))).rows.empty() && box.rows[0] == "Paused"; });
    ASSERT_FALSE(box.rows.empty());
    EXPECT_EQ(box.rows[0], "Paused");
    EXPECT_GE(box.y, 240) << "the pause box on the bottom screen";
    EXPECT_LE(box.y + box.h, 480);
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "p", "F12"}), 0);
    ShownPanel notice;
    eventually([&] {
        return !(notice = read_panel(capture(window))).rows.empty() && notice.rows[0] == "Screenshot saved to";
    });
    ASSERT_FALSE(notice.rows.empty());
    EXPECT_GE(notice.y, 240);
    EXPECT_LE(notice.y + notice.h, 240 + 215) << "clear of \"Tap here to break the game\"";
}

// The viewer's lines lie on the bottom screen at scale 1, the top screen's
// rows all clear. Escape pauses the run with no pause text of the game's;
// a click on the seek bar's end goes to the last frame, and a drag back to
// its start to the first.
TEST_F(WindowOnXvfb, ViewerLinesHideNoPlayAndTheSeekBarSeeks) {
    start_game({"--watch", std::string(GLIMBY_SOURCE_DIR) + "/tests/replays/first_run.replay", "--scale", "1"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_EQ(wait_for_geometry(window, "400x480"), "400x480");
    // The frame on display and the run's frames, as the status line says.
    // The status line (wrapped after "of", the time and the speed on the
    // next row), once it holds the text.
    ShownPanel lines;
    const auto status_with = [&](const std::string& text) {
        std::string status;
        eventually([&] {
            lines = read_panel(capture(window));
            status = lines.rows.size() > 2 ? lines.rows[1] + lines.rows[2] : "";
            return status.find(text) != std::string::npos;
        });
        return status;
    };
    // Playing once the first pass is done.
    ASSERT_NE(status_with("1x").find("1x"), std::string::npos);
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "Escape"}), 0);
    std::string status = status_with("paused");
    ASSERT_NE(status.find("paused"), std::string::npos) << status;
    const Image shot = capture(window);
    for (int y = 0; y < 240; y++) {
        for (int x = 0; x < 400; x++) {
            ASSERT_NE(shot.at(x, y), "96,96,112") << "a panel over the top screen at " << x << "," << y;
        }
    }
    EXPECT_GE(lines.y, 240);
    ASSERT_EQ(lines.rows[0].rfind('[', 0), 0u) << "the seek bar first: " << lines.rows[0];
    for (const std::string& row : lines.rows) EXPECT_NE(row, "Paused") << "no pause text of the game's";
    const size_t of = status.find(" of ");
    ASSERT_NE(of, std::string::npos) << status;
    const std::string frames = status.substr(of + 4, status.find(' ', of + 4) - of - 4);
    // The bar's row, at its first and last cells (columns 0 and 31).
    const int k = lines.k, y = lines.y + (6 + 4) * k;
    const auto x_of = [&](int column) { return std::to_string(lines.x + (6 + column * 8 + 4) * k); };
    ASSERT_EQ(tool({"xdotool", "mousemove", "--window", window, x_of(31), std::to_string(y), "click", "1"}), 0);
    const std::string last = "frame " + frames + " of ";
    EXPECT_EQ(status_with(last).rfind(last, 0), 0u);
    ASSERT_EQ(tool({"xdotool", "mousedown", "1", "mousemove", "--window", window, x_of(12), std::to_string(y + 40),
                    "mousemove", "--window", window, x_of(0), std::to_string(y + 40), "mouseup", "1"}),
              0);
    EXPECT_EQ(status_with("frame 1 of ").rfind("frame 1 of ", 0), 0u) << "dragged below the bar, still seeking";
    EXPECT_EQ(read_file(dir_ + "/game.err"), "");
}

// Held (paused, the help open, minimised), the game waits for events, and
// SDL's wake-up message to the waiting window goes out on a second X
// connection after the window is gone. Its BadWindow once came in only as
// SDL closed that connection, past the window's own error handling:
// Xlib's handler ended the program with status 1, then 134.
TEST_F(WindowOnXvfb, DestroyedFromOutsideWhileHeldEndsLikeClosing) {
    ASSERT_TRUE(start_wm()) << read_file(dir_ + "/wm.err");
    for (const char* held : {"p", "F1", "minimised"}) {
        SCOPED_TRACE(held);
        start_game({"--scale", "1", "--record", dir_ + "/live.replay", "--frame-log", dir_ + "/window.log"});
        const std::string window = find_window();
        ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
        ASSERT_EQ(wait_for_geometry(window, "400x480"), "400x480");
        const auto sky_shows = [&] { return capture(window).at(200, 100) == "150,150,255"; };
        ASSERT_TRUE(eventually(sky_shows));
        if (std::string(held) == "minimised") {
            ASSERT_EQ(tool({"xdotool", "windowminimize", "--sync", window}), 0);
        } else {
            ASSERT_EQ(tool({"xdotool", "key", "--window", window, held}), 0);
            // Held, the screens are dimmed.
            ASSERT_TRUE(eventually([&] { return !sky_shows(); }));
        }
        ASSERT_EQ(tool({"xdotool", "windowclose", window}), 0);
        EXPECT_EQ(game_->wait_for(60), 0) << read_file(dir_ + "/game.err");
        EXPECT_EQ(read_file(dir_ + "/game.err"), "");
        EXPECT_EQ(replays_alike(dir_ + "/live.replay", dir_ + "/window.log"), "");
        game_.reset();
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
    EXPECT_TRUE(wait_for_colour(window, 640, 272, "150,150,255"));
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
        // Once the game has caught up with the events, it has seen the
        // resize (or the window manager's refusal of it).
        ASSERT_TRUE(game_caught_up(window, 200, 100));
        EXPECT_EQ(wait_for_geometry(window, "400x480"), "400x480");
        game_->signal(SIGTERM);
        EXPECT_EQ(game_->wait_for(60), 143);
        game_.reset();
        EXPECT_TRUE(no_window_left());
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
    ASSERT_EQ(tool({"xdotool", "windowmove", "--sync", window, "300", "200"}), 0);
    // The window manager's configure for the move came before the pause
    // key: once the game shows the pause, it knows where the window is.
    ASSERT_TRUE(game_caught_up(window, 200, 100));
    const std::string left = position(window);
    ASSERT_NE(left, "?,?");
    game_->signal(SIGTERM);
    ASSERT_EQ(game_->wait_for(60), 143);
    game_.reset();
    start_game({});
    window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(wait_for_geometry(window, "400x480"), "400x480");
    EXPECT_EQ(wait_for_position(window, [&](const std::string& place) { return place == left; }), left);
    game_->signal(SIGTERM);
    ASSERT_EQ(game_->wait_for(60), 143);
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
    const auto inside = [](const std::string& place) {
        const int placed_x = std::atoi(place.c_str());
        return placed_x >= 1280 - 400 - 8 && placed_x + 400 <= 1280;
    };
    const std::string place = wait_for_position(window, inside);
    EXPECT_TRUE(inside(place)) << place;
}

}  // namespace
