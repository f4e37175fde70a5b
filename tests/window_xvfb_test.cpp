// The real window on a virtual X display (Xvfb): what it shows, read back
// from outside the program, the keyboard and mouse reaching the game, a live
// recording replayed headless frame for frame, the pause, the player's
// configuration file, the window's size through layout changes and across
// runs, a window destroyed from outside, and the start without a display.
// Each test starts its own Xvfb and always stops it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "tests/test_support.h"
#include "tests/window_fixture.h"

namespace {

using namespace window_test;

// F10 through the three layouts and back: each at the player's scale, the
// one that does not fit lowered (and said so), and the scale is not lost.
TEST_F(WindowOnFullHd, LayoutChangesKeepTheScale) {
    start_game({"--scale", "2"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(wait_for_geometry(window, "800x960"), "800x960");
    for (const char* size : {"1440x480", "1120x480", "800x960", "1440x480"}) {
        ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F10"}), 0);
        EXPECT_EQ(wait_for_geometry(window, size), size);
    }
    EXPECT_EQ(
        count_in_errors("glimby-pixel: scale 2 does not fit the desktop (1920x1080) in the large layout; using 1\n"), 1)
        << read_file(dir_ + "/game.err");
}

// The window comes back as it was left: layout, scale, size and place,
// kept in $XDG_STATE_HOME/glimby-pixel/window.ini (here under HOME); the
// command line wins over it. Without a scale asked for, each layout takes
// the largest size that fits the desktop, and stays inside it.
TEST_F(WindowOnFullHd, WindowComesBackAsLeft) {
    const std::string state = dir_ + "/.local/state/glimby-pixel/window.ini";
    start_game({});
    std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(wait_for_geometry(window, "800x960"), "800x960");
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F10"}), 0);
    // 720 x 240 at 8/3: whole scale 2 would use 3/4 of the room.
    EXPECT_EQ(wait_for_geometry(window, "1920x640"), "1920x640");
    ASSERT_EQ(tool({"xdotool", "windowsize", window, "1000", "600"}), 0);
    EXPECT_EQ(wait_for_geometry(window, "1000x600"), "1000x600");
    game_->signal(SIGTERM);
    ASSERT_EQ(game_->wait_for(60), 143);
    // Centred at first ((1920 - 800) / 2, (1080 - 960) / 2), then moved in
    // to x 0 as the side layout grew to the desktop's width.
    EXPECT_EQ(read_file(state),
              "# How the window was left; written by glimby-pixel as it ends.\n"
              "[window]\nlayout = side\nscale = 1\nscaling = auto\nwidth = 1000\nheight = 600\nx = 0\ny = 60\n"
              "fullscreen = no\n"
              "# What the configuration file said of these then: an entry of it that\n"
              "# says otherwise now was edited since, and wins.\n"
              "[configuration]\nlayout = stacked\nscale = none\nscaling = auto\nfullscreen = no\n");
    std::string listing;
    tool({"ls", "-A", dir_ + "/.local/state/glimby-pixel"}, &listing);
    EXPECT_EQ(listing, "window.ini\n") << "no temporary file left";

    // Back as left; F10 twice reaches the stacked layout at the kept scale 1.
    game_.reset();
    start_game({});
    window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(wait_for_geometry(window, "1000x600"), "1000x600");
    EXPECT_EQ(position(window), "0,60");
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F10", "F10"}), 0);
    EXPECT_EQ(wait_for_geometry(window, "400x480"), "400x480");
    game_->signal(SIGTERM);
    ASSERT_EQ(game_->wait_for(60), 143);

    // A configuration file whose scale was edited since wins with it.
    game_.reset();
    write_file(dir_ + "/edited.ini", "[window]\nlayout = stacked\nscale = 2\n");
    start_game({"--config", dir_ + "/edited.ini"});
    window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(wait_for_geometry(window, "800x960"), "800x960");
    game_->signal(SIGTERM);
    ASSERT_EQ(game_->wait_for(60), 143);

    // The command line wins.
    game_.reset();
    start_game({"--layout", "side", "--scale", "2"});
    window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(wait_for_geometry(window, "1440x480"), "1440x480");
}

// Edits of the configuration file are never lost to the window's state:
// an edit of the keys alone keeps the layout and size the player left, and
// an edit made while the game runs wins at the next start, though the state
// is written after it.
TEST_F(WindowOnFullHd, ConfigurationEditsWinWheneverMade) {
    const std::string ini = dir_ + "/mine.ini";
    write_file(ini, "[window]\nlayout = stacked\n");
    start_game({"--config", ini});
    std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_EQ(tool({"xdotool", "key", "--window", window, "F10"}), 0);
    EXPECT_EQ(wait_for_geometry(window, "1920x640"), "1920x640");
    ASSERT_EQ(tool({"xdotool", "windowsize", window, "1000", "600"}), 0);
    EXPECT_EQ(wait_for_geometry(window, "1000x600"), "1000x600");
    game_->signal(SIGTERM);
    ASSERT_EQ(game_->wait_for(60), 143);

    write_file(ini, "[window]\nlayout = stacked\n[keyboard]\nA = K\n");
    game_.reset();
    start_game({"--config", ini});
    window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(wait_for_geometry(window, "1000x600"), "1000x600") << "a keys-only edit keeps the window as left";
    write_file(ini, "[window]\nlayout = large\n[keyboard]\nA = K\n");
    game_->signal(SIGTERM);
    ASSERT_EQ(game_->wait_for(60), 143);

    game_.reset();
    start_game({"--config", ini});
    window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    // The large layout, at the scale the player chose by resizing (1).
    EXPECT_EQ(wait_for_geometry(window, "1120x480"), "1120x480") << "the edit made while the game ran wins";
}

// Fit scaling fills a window that whole scales would leave half empty:
// 1366 x 768 holds the stacked screens at 1.6, from x 363 to 1002.
TEST_F(WindowOnFullHd, FitScalingFillsTheWindow) {
    write_file(dir_ + "/fit.ini", "[window]\nscaling = fit\n");
    start_game({"--config", dir_ + "/fit.ini"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_EQ(tool({"xdotool", "windowsize", window, "1366", "768"}), 0);
    EXPECT_EQ(wait_for_geometry(window, "1366x768"), "1366x768");
    // The whole picture at the new size: the top screen from edge to edge.
    Image shot;
    eventually([&] {
        shot = capture(window);
        return shot.at(683, 100) == "150,150,255" && shot.at(366, 100) == "150,150,255" &&
               shot.at(999, 100) == "150,150,255" && shot.at(360, 100) == "0,0,0" && shot.at(1006, 100) == "0,0,0";
    });
    EXPECT_EQ(shot.at(683, 100), "150,150,255") << "sky in the middle of the top screen";
    EXPECT_EQ(shot.at(366, 100), "150,150,255") << "the top screen reaches its left edge";
    EXPECT_EQ(shot.at(999, 100), "150,150,255") << "and its right edge";
    EXPECT_EQ(shot.at(360, 100), "0,0,0");
    EXPECT_EQ(shot.at(1006, 100), "0,0,0");
}

// Every layout opens at the scale asked for, lowered only as far as needed
// to fit, with one line when it is lowered.
TEST_F(WindowOnFullHd, FirstSizeHonoursTheScale) {
    const struct {
        const char* layout;
        const char* scale;
        const char* size;
        const char* lowered;  // "" for none
    } cases[] = {
        {"side", "2", "1440x480", ""},
        {"large", "2", "1120x480", "scale 2 does not fit the desktop (1920x1080) in the large layout; using 1"},
        {"stacked", "3", "800x960", "scale 3 does not fit the desktop (1920x1080) in the stacked layout; using 2"},
        {"side", "4", "1440x480", "scale 4 does not fit the desktop (1920x1080) in the side layout; using 2"},
    };
    for (const auto& c : cases) {
        start_game({"--layout", c.layout, "--scale", c.scale});
        const std::string window = find_window();
        ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
        EXPECT_EQ(wait_for_geometry(window, c.size), c.size) << c.layout << " " << c.scale;
        game_->signal(SIGTERM);
        EXPECT_EQ(game_->wait_for(60), 143);
        const std::string said = read_file(dir_ + "/game.err");
        EXPECT_EQ(said, c.lowered[0] == '\0' ? "" : "glimby-pixel: " + std::string(c.lowered) + "\n")
            << c.layout << " " << c.scale;
        game_.reset();
        // The next one's window must not be taken for this one's.
        EXPECT_TRUE(no_window_left());
    }
}

// Picture pixel (column c, row r, both from 1) of the top screen at scale 2
// in the stacked layout: the window's top left 800 x 480.
std::string top_pixel(const Image& shot, int c, int r) { return shot.at(2 * c - 1, 2 * r - 1); }

struct Expected {
    const char* what;
    int c, r;
    const char* rgb;
};

// The settings page with the default values: its preview stands still, with
// pipes at columns 20, 120, 220, 320 (36 columns wide), gap tops 24, 119,
// 107, 124 and gaps of 70 rows, the glimby at height 126 (rows 114 to 127,
// columns 75 to 88) in the colour of velocity 16, left by the start-up's
// reset_flight: red 200 - 24, green and blue 200 + 24.
const Expected settings_preview[] = {
    {"sky between the pipes", 100, 50, "150,150,255"},    {"sky above the glimby", 80, 113, "150,150,255"},
    {"sky below the glimby", 80, 128, "150,150,255"},     {"sky left of the glimby", 74, 120, "150,150,255"},
    {"sky right of the glimby", 89, 120, "150,150,255"},  {"glimby top left", 75, 114, "176,224,224"},
    {"glimby bottom right", 88, 127, "176,224,224"},      {"first pipe, upper part", 20, 24, "100,100,100"},
    {"first pipe's gap", 55, 25, "150,150,255"},          {"first pipe's gap, last row", 40, 93, "150,150,255"},
    {"first pipe, lower part", 55, 94, "100,100,100"},    {"right of the first pipe", 56, 10, "150,150,255"},
    {"second pipe, upper part", 120, 119, "100,100,100"}, {"second pipe's gap", 140, 120, "150,150,255"},
    {"second pipe, lower part", 155, 224, "100,100,100"}, {"ground", 200, 235, "20,170,20"},
};

TEST_F(WindowOnXvfb, ShowsTheScreensWhereTheyBelong) {
    // Title, then a tap on "Tap here to break the game", then the page stays.
    write_file(dir_ + "/settings.replay", "- *30\ntouch=150,225\n- *3600\nSTART\n");
    start_game({"--replay", dir_ + "/settings.replay"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");

    // The window shows the page a moment after it opens; look until it does.
    Image shot;
    std::string mismatch = "no picture";
    eventually([&] {
        shot = capture(window);
        mismatch.clear();
        if (shot.w != 800 || shot.h != 960) {
            mismatch = "window " + std::to_string(shot.w) + "x" + std::to_string(shot.h) + ", not 800x960";
        }
        for (const Expected& e : settings_preview) {
            if (mismatch.empty() && top_pixel(shot, e.c, e.r) != e.rgb) {
                mismatch = std::string(e.what) + " is " + top_pixel(shot, e.c, e.r) + ", not " + e.rgb;
            }
        }
        return mismatch.empty();
    });
    ASSERT_EQ(mismatch, "");

    // Each screen pixel is a 2 x 2 block.
    EXPECT_EQ(shot.at(2 * 74, 2 * 113), "176,224,224");
    EXPECT_EQ(shot.at(2 * 74 - 1, 2 * 113), "150,150,255");
    // The bottom screen, 640 x 480 centred below: light grey text on black,
    // black beside it.
    int text = 0, black = 0, other = 0;
    for (int y = 480; y < 960; y++) {
        for (int x = 80; x < 720; x++) {
            const std::string p = shot.at(x, y);
            (p == "192,192,192" ? text : p == "0,0,0" ? black : other)++;
        }
    }
    EXPECT_GT(text, 5000);
    EXPECT_GT(black, text);
    EXPECT_EQ(other, 0);
    // A thin, dim frame around it in the surround, so that its edge shows.
    EXPECT_EQ(shot.at(79, 700), "48,48,56");
    EXPECT_EQ(shot.at(720, 700), "48,48,56");
    EXPECT_EQ(shot.at(78, 700), "0,0,0");
    EXPECT_EQ(shot.at(721, 700), "0,0,0");

    // F12 saves what is shown, at scale 1.
    EXPECT_EQ(tool({"xdotool", "windowfocus", "--sync", window}), 0);
    EXPECT_EQ(tool({"xdotool", "key", "F12"}), 0);
    std::string said;
    eventually([&] { return (said = read_file(dir_ + "/game.err")).find("screenshot saved to ") != std::string::npos; });
    const size_t at = said.find("screenshot saved to ");
    ASSERT_NE(at, std::string::npos) << said;
    // And in the window, a notice in white near the bottom edge, which the
    // game's own grey text never is.
    int white = 0;
    eventually([&] {
        const Image noticed = capture(window);
        white = 0;
        for (int y = 880; y < 960; y++) {
            for (int x = 0; x < 800; x++) white += noticed.at(x, y) == "255,255,255";
        }
        return white > 100;
    });
    EXPECT_GT(white, 100) << "no notice of the screenshot in the window";
    const std::string png = said.substr(at + 20, said.find('\n', at) - at - 20);
    EXPECT_EQ(png.rfind(dir_ + "/glimby-pixel-", 0), 0u) << png;
    EXPECT_EQ(tool({"convert", png, "-depth", "8", "ppm:" + dir_ + "/saved.ppm"}), 0);
    const Image saved = read_ppm(dir_ + "/saved.ppm");
    ASSERT_EQ(saved.w, 400);
    ASSERT_EQ(saved.h, 480);
    EXPECT_EQ(saved.at(74, 113), "176,224,224");
    EXPECT_EQ(saved.at(99, 49), "150,150,255");

    // SIGTERM ends it like the handheld's power button would: at once, 143.
    game_->signal(SIGTERM);
    EXPECT_EQ(game_->wait_for(60), 143) << read_file(dir_ + "/game.err");
}

// Both ways of drawing, the processor's window surface and SDL's renderer,
// show exactly the dumped frame: each screen at its whole scale where the
// layout puts it, black around with a dim line right round each screen,
// pixel for pixel.
TEST_F(WindowOnXvfb, EachRendererShowsTheDumpedFrameExactly) {
    struct Case {
        const char* layout;
        const char* scale;
        int w, h;
        int top_x, top_y, top_scale;
        int bottom_x, bottom_y, bottom_scale;
    };
    const Case cases[] = {
        {"stacked", "2", 800, 960, 0, 0, 2, 80, 480, 2},
        {"stacked", "1", 400, 480, 0, 0, 1, 40, 240, 1},
        {"side", "1", 720, 240, 0, 0, 1, 400, 0, 1},
        {"large", "1", 1120, 480, 0, 0, 2, 800, 120, 1},
    };
    // The settings page: its preview and text stand still from frame 32 on.
    write_file(dir_ + "/settings.replay", "- *30\ntouch=150,225\n- *3600\nSTART\n");
    for (const char* renderer : {"software", "accelerated"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(renderer) + ", " + c.layout + " at " + c.scale);
            const std::string dumps = dir_ + "/dumps-" + renderer + "-" + c.layout + c.scale;
            std::vector<std::string> vars = env();
            vars.push_back(std::string("GLIMBY_RENDERER=") + renderer);
            ASSERT_TRUE(no_window_left());
            game_ = std::make_unique<Process>(
                std::vector<std::string>{GLIMBY_BINARY, "--sd", dir_ + "/sd", "--replay", dir_ + "/settings.replay",
                                         "--layout", c.layout, "--scale", c.scale, "--dump-dir", dumps, "--dump-frames",
                                         "60"},
                vars, dir_ + "/game.out", dir_ + "/game.err");
            const std::string window = find_window();
            ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");

            // The frame's own images, from the PNG dump.
            struct stat st;
            eventually([&] { return stat((dumps + "/bottom-000060.png").c_str(), &st) == 0; });
            ASSERT_EQ(tool({"convert", dumps + "/top-000060.png", "-depth", "8", "ppm:" + dir_ + "/top.ppm"}), 0);
            ASSERT_EQ(tool({"convert", dumps + "/bottom-000060.png", "-depth", "8", "ppm:" + dir_ + "/bottom.ppm"}), 0);
            const Image top = read_ppm(dir_ + "/top.ppm");
            const Image bottom = read_ppm(dir_ + "/bottom.ppm");
            ASSERT_EQ(top.w, 400);
            ASSERT_EQ(bottom.w, 320);
            Image expected{c.w, c.h, std::string(static_cast<size_t>(c.w) * c.h * 3, '\0')};
            const auto put = [&](const Image& screen, int x0, int y0, int k) {
                for (int y = 0; y < screen.h * k; y++) {
                    for (int x = 0; x < screen.w * k; x++) {
                        expected.rgb.replace((static_cast<size_t>(y0 + y) * c.w + x0 + x) * 3, 3, screen.rgb,
                                             (static_cast<size_t>(y / k) * screen.w + x / k) * 3, 3);
                    }
                }
            };
            const auto ring = [&](int x0, int y0, int w, int h) {
                for (int y = y0 - 1; y <= y0 + h; y++) {
                    for (int x = x0 - 1; x <= x0 + w; x++) {
                        if (x >= 0 && x < c.w && y >= 0 && y < c.h) {
                            expected.rgb.replace((static_cast<size_t>(y) * c.w + x) * 3, 3, "\x30\x30\x38");
                        }
                    }
                }
            };
            ring(c.top_x, c.top_y, 400 * c.top_scale, 240 * c.top_scale);
            ring(c.bottom_x, c.bottom_y, 320 * c.bottom_scale, 240 * c.bottom_scale);
            put(top, c.top_x, c.top_y, c.top_scale);
            put(bottom, c.bottom_x, c.bottom_y, c.bottom_scale);

            // The window shows the page a moment after it opens.
            Image shot;
            eventually([&] {
                shot = capture(window);
                return shot.w == c.w && shot.h == c.h && shot.rgb == expected.rgb;
            });
            ASSERT_EQ(shot.w, c.w);
            ASSERT_EQ(shot.h, c.h);
            int wrong = 0;
            std::string first;
            for (int y = 0; y < c.h; y++) {
                for (int x = 0; x < c.w; x++) {
                    if (shot.at(x, y) != expected.at(x, y) && wrong++ == 0) {
                        first = std::to_string(x) + "," + std::to_string(y) + " is " + shot.at(x, y) + ", not " +
                                expected.at(x, y);
                    }
                }
            }
            EXPECT_EQ(wrong, 0) << "first at " << first;
            game_->signal(SIGTERM);
            EXPECT_EQ(game_->wait_for(60), 143) << read_file(dir_ + "/game.err");
        }
    }
}

// Input from the X server's keyboard and mouse, recorded, replays headless
// with the same frame log: the live clock that seeds the pipe gaps included.
TEST_F(WindowOnXvfb, LiveRecordingReplaysHeadlessFrameForFrame) {
    write_file(dir_ + "/lead-in.replay", "- *20\n");
    start_game(
        {"--replay", dir_ + "/lead-in.replay", "--record", dir_ + "/live.replay", "--frame-log", dir_ + "/window.log"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_EQ(tool({"xdotool", "windowfocus", "--sync", window}), 0);
    // Start a flight, flap with keys and a tap on the bottom screen (window
    // 400,700 is bottom pixel 160,110), then START (Enter).
    ASSERT_EQ(tool({"xdotool", "key", "--delay", "300", "a", "space", "space", "x"}), 0);
    ASSERT_EQ(tool({"xdotool", "mousemove", "--window", window, "400", "700", "click", "1"}), 0);
    // START asks first; the second is the answer, the one that reaches the game.
    ASSERT_EQ(tool({"xdotool", "key", "--delay", "300", "Up", "q", "e", "l", "r"}), 0);
    ASSERT_TRUE(quit_by_start(window));
    ASSERT_EQ(game_->wait_for(60), 0) << read_file(dir_ + "/game.err");

    const std::string recording = read_file(dir_ + "/live.replay");
    EXPECT_NE(recording.find("touch=160,110 clock="), std::string::npos) << recording;
    EXPECT_NE(recording.find("START clock="), std::string::npos) << recording;
    std::istringstream lines(recording);
    std::string line;
    int frame_lines = 0;
    bool merged = false;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        frame_lines++;
        EXPECT_NE(line.find("clock="), std::string::npos) << line;
        merged = merged || line.find(" *") != std::string::npos;
    }
    EXPECT_TRUE(merged) << recording;
    EXPECT_LT(frame_lines, 60) << "runs of the same input are one line each";

    ASSERT_EQ(mkdir((dir_ + "/sd2").c_str(), 0755), 0);  // as empty as the first run's card
    Process headless({GLIMBY_BINARY, "--headless", "--sd", dir_ + "/sd2", "--replay", dir_ + "/live.replay",
                      "--frame-log", dir_ + "/headless.log"},
                     env(), dir_ + "/headless.out", dir_ + "/headless.err");
    ASSERT_EQ(headless.wait_for(60), 0) << read_file(dir_ + "/headless.err");
    const std::string window_log = read_file(dir_ + "/window.log");
    EXPECT_GT(window_log.size(), 1000u);
    EXPECT_TRUE(window_log == read_file(dir_ + "/headless.log")) << "frame logs differ; see " << dir_;
}

// Escape pauses, as a PC player expects, and does not end the game: no
// frame runs while paused (the frame log does not grow), the pause keys
// reach no frame, and Enter is START.
TEST_F(WindowOnXvfb, EscapePausesAndEnterIsStart) {
    const auto started = Clock::now();
    start_game({"--record", dir_ + "/live.replay", "--frame-log", dir_ + "/window.log"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_EQ(tool({"xdotool", "windowfocus", "--sync", window}), 0);
    ASSERT_TRUE(eventually([&] { return !read_file(dir_ + "/window.log").empty(); })) << "no frame ran";
    ASSERT_EQ(tool({"xdotool", "key", "Escape"}), 0);
    // Dimmed, with the notice: the sky's 150,150,255 is darker everywhere.
    // The game took the Escape before it showed that: no frame runs after.
    ASSERT_TRUE(eventually([&] { return top_pixel(capture(window), 10, 10) != "150,150,255"; }));
    const double paused_at = std::chrono::duration<double>(Clock::now() - started).count();
    // What would run of frames if the pause let them through.
    EXPECT_EQ(game_->wait_for(1.5), -1) << "Escape ended the game";
    // Resumed, and at once START: it asks, and no frame runs until the answer.
    ASSERT_TRUE(quit_by_start(window, {"--delay", "0", "p"}));
    ASSERT_EQ(game_->wait_for(60), 0) << read_file(dir_ + "/game.err");

    std::istringstream log(read_file(dir_ + "/window.log"));
    std::string line;
    long frames = 0;
    while (std::getline(log, line)) {
        if (!line.empty() && line[0] != '|') frames = std::stol(line);
    }
    EXPECT_GT(frames, 0);
    // At 59.83 frames a second, at most what ran before the pause showed,
    // and the few after the resume; 1.5 s more (90 frames) if the pause let
    // frames through. A slow machine runs fewer frames, never more.
    EXPECT_LT(frames, static_cast<long>(paused_at * 60) + 30) << "paused after " << paused_at << " s";
    const std::string recording = read_file(dir_ + "/live.replay");
    EXPECT_EQ(recording.find("START"), recording.rfind("START")) << "START only once, at the end: " << recording;
    EXPECT_NE(recording.find("START"), std::string::npos) << recording;
}

// The frames of a recording, in order, with whether A is held in each.
std::vector<bool> a_held_per_frame(const std::string& recording) {
    std::vector<bool> frames;
    std::istringstream lines(recording);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream tokens(line);
        std::string token;
        bool a = false;
        long count = 1;
        while (tokens >> token) {
            if (token == "A") a = true;
            if (token[0] == '*') count = std::stol(token.substr(1));
        }
        frames.insert(frames.end(), static_cast<size_t>(count), a);
    }
    return frames;
}

// The player's own file, started from --write-config: a rebound key plays,
// the old one no longer does, and a bad entry is one FILE:LINE line while
// the game starts all the same.
TEST_F(WindowOnXvfb, ConfigurationFileRebindsKeys) {
    const std::string ini = dir_ + "/mine.ini";
    Process writer({GLIMBY_BINARY, "--write-config", ini}, env(), dir_ + "/w.out", dir_ + "/w.err");
    ASSERT_EQ(writer.wait_for(60), 0) << read_file(dir_ + "/w.err");
    std::string text = read_file(ini);
    const size_t at = text.find("\nA = A, Space\n");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 14, "\nA = K\nB = Nope\n");
    write_file(ini, text);
    size_t line = 1;
    for (size_t i = 0; i < at + 8; i++) line += text[i] == '\n';

    start_game({"--config", ini, "--record", dir_ + "/live.replay"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    EXPECT_EQ(read_file(dir_ + "/game.err"),
              "glimby-pixel: " + ini + ":" + std::to_string(line) + ": B = Nope: no key called 'Nope'\n");
    ASSERT_EQ(tool({"xdotool", "windowfocus", "--sync", window}), 0);
    ASSERT_EQ(tool({"xdotool", "key", "--delay", "300", "a", "space", "k"}), 0);
    ASSERT_TRUE(quit_by_start(window));
    ASSERT_EQ(game_->wait_for(60), 0) << read_file(dir_ + "/game.err");
    const std::vector<bool> a = a_held_per_frame(read_file(dir_ + "/live.replay"));
    int presses = 0;
    for (size_t i = 0; i < a.size(); i++) presses += a[i] && (i == 0 || !a[i - 1]);
    EXPECT_EQ(presses, 1) << "only K is A now: " << read_file(dir_ + "/live.replay");
}

// xdotool windowclose destroys the window under the program's feet: it ends
// as if the window were closed, with status 0, and the recording and the
// frame log it was writing are whole.
TEST_F(WindowOnXvfb, WindowDestroyedFromOutsideEndsLikeClosing) {
    start_game({"--record", dir_ + "/live.replay", "--frame-log", dir_ + "/window.log"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    ASSERT_TRUE(eventually([&] { return read_file(dir_ + "/window.log").size() > 100; })) << "no frames ran";
    ASSERT_EQ(tool({"xdotool", "windowclose", window}), 0);
    EXPECT_EQ(game_->wait_for(60), 0) << read_file(dir_ + "/game.err");
    EXPECT_EQ(read_file(dir_ + "/game.err"), "");

    ASSERT_EQ(mkdir((dir_ + "/sd2").c_str(), 0755), 0);
    Process headless({GLIMBY_BINARY, "--headless", "--sd", dir_ + "/sd2", "--replay", dir_ + "/live.replay",
                      "--frame-log", dir_ + "/headless.log"},
                     env(), dir_ + "/headless.out", dir_ + "/headless.err");
    ASSERT_EQ(headless.wait_for(60), 0) << read_file(dir_ + "/headless.err");
    const std::string window_log = read_file(dir_ + "/window.log");
    EXPECT_GT(window_log.size(), 100u);
    EXPECT_TRUE(window_log == read_file(dir_ + "/headless.log")) << "frame logs differ; see " << dir_;
}

// An output that cannot be written is said once, and the game goes on:
// the player is not thrown out of a game for a full disk. The run still
// ends with status 1.
TEST_F(WindowOnXvfb, FailedOutputIsSaidOnceAndTheGameGoesOn) {
    start_game({"--frame-log", "/dev/full"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    // Said once the log's first few kilobytes are written.
    eventually([&] { return !read_file(dir_ + "/game.err").empty(); });
    const std::string said = read_file(dir_ + "/game.err");
    EXPECT_EQ(said.rfind("glimby-pixel: /dev/full: cannot write the frame log", 0), 0u) << said;
    EXPECT_EQ(game_->wait_for(2), -1) << "the game goes on";
    ASSERT_EQ(tool({"xdotool", "windowfocus", "--sync", window}), 0);
    ASSERT_TRUE(quit_by_start(window));
    EXPECT_EQ(game_->wait_for(60), 1);
    EXPECT_EQ(read_file(dir_ + "/game.err"), said) << "said once";
}

// A highscore that cannot be saved (a directory stands under the save
// file's name, which no user can replace) is said once on standard error and
// in a notice over the screens; the game goes on and ends with status 1.
TEST_F(WindowOnXvfb, FailedSaveIsSaidOnceAndInANotice) {
    ASSERT_EQ(mkdir((dir_ + "/sd/glimbypixel.bin").c_str(), 0755), 0);
    write_file(dir_ + "/flight.replay", test_support::scoring_flights(1));
    start_game({"--replay", dir_ + "/flight.replay"});
    const std::string window = find_window();
    ASSERT_FALSE(window.empty()) << read_file(dir_ + "/game.err");
    // The flight plays at the handheld's pace: some ten seconds.
    eventually([&] { return count_in_errors("could not be saved") > 0; });
    const std::string said = read_file(dir_ + "/game.err");
    EXPECT_EQ(said.rfind("glimby-pixel: the highscore could not be saved in " + dir_ + "/sd: ", 0), 0u) << said;
    // The notice, in white near the bottom edge, which the game's own grey
    // text never is.
    const Image noticed = capture(window);
    int white = 0;
    for (int y = 880; y < 960; y++) {
        for (int x = 0; x < 800; x++) white += noticed.at(x, y) == "255,255,255";
    }
    EXPECT_GT(white, 100) << "no notice of the failed save in the window";
    EXPECT_EQ(game_->wait_for(1), -1) << "the game goes on";
    ASSERT_EQ(tool({"xdotool", "windowfocus", "--sync", window}), 0);
    ASSERT_EQ(tool({"xdotool", "key", "Return"}), 0);  // START
    EXPECT_EQ(game_->wait_for(60), 1);
    EXPECT_EQ(read_file(dir_ + "/game.err"), said) << "said once";
}

// As a user starts it: no SDL_VIDEODRIVER, and DISPLAY unset or naming no
// server. SDL must not fall back on a driver that shows nothing.
TEST(WindowWithoutDisplay, SaysSoInOneLineAndEndsWithStatus2) {
    const test_support::TempDir dir;
    const std::string err = dir.file("game.err");
    const UnusedDisplay unused;
    ASSERT_NE(unused.name(), "") << "no display number free";
    const std::vector<std::string> base = {"PATH=/usr/bin:/bin", "HOME=" + dir.path(), "ASAN_OPTIONS=detect_leaks=0"};
    for (const std::string& display : {std::string(), "DISPLAY=" + unused.name()}) {
        std::vector<std::string> env = base;
        if (!display.empty()) env.push_back(display);
        Process game({GLIMBY_BINARY, "--sd", "/nonexistent"}, env, "/dev/null", err);
        EXPECT_EQ(game.wait_for(60), 2) << display;
        const std::string said = read_file(err);
        EXPECT_EQ(said.find("glimby-pixel: no display"), 0u) << said;
        EXPECT_NE(said.find("--headless"), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
}

TEST(WindowRenderer, UnknownChoiceIsOneLineAndStatus2) {
    const test_support::TempDir dir;
    const std::string err = dir.file("game.err");
    Process game({GLIMBY_BINARY, "--sd", "/nonexistent"},
                 {"PATH=/usr/bin:/bin", "GLIMBY_RENDERER=gpu", "ASAN_OPTIONS=detect_leaks=0"}, "/dev/null", err);
    EXPECT_EQ(game.wait_for(60), 2);
    const std::string said = read_file(err);
    EXPECT_EQ(said.find("glimby-pixel: GLIMBY_RENDERER wants software or accelerated"), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

TEST(WindowInstall, ProgramMenuEntryAndIcons) {
    char dir[] = "/tmp/glimby-install-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string build = std::string(GLIMBY_BINARY).substr(0, std::string(GLIMBY_BINARY).rfind('/'));
    const std::string command = "cmake --install '" + build + "' --prefix '" + dir + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string prefix = dir;
    struct stat st;
    for (const std::string file :
         {"/bin/glimby-pixel", "/share/applications/glimby-pixel.desktop",
          "/share/icons/hicolor/32x32/apps/glimby-pixel.png", "/share/icons/hicolor/256x256/apps/glimby-pixel.png"}) {
        EXPECT_EQ(stat((prefix + file).c_str(), &st), 0) << file;
    }
    const std::string entry = read_file(prefix + "/share/applications/glimby-pixel.desktop");
    EXPECT_NE(entry.find("\nExec=glimby-pixel\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=glimby-pixel\n"), std::string::npos) << entry;
    std::system(("rm -rf '" + prefix + "'").c_str());
}

}  // namespace
