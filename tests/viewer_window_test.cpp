// The viewer in the window, on a private Xvfb, driven by steps with a
// clock of the test's own: its keys, one table of what each does; the
// game's keys doing nothing and reaching no game; held time not counting;
// the line drawn over the window and not into the frame; and --watch as a
// program that writes nothing and refuses what it cannot watch.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/output/frame_output.h"
#include "host/common/run/frame_pacer.h"
#include "host/desktop/backend_sdl.h"
#include "host/desktop/viewer_window.h"
#include "host/desktop/window.h"
#include "host/desktop/window_actions.h"
#include "host/desktop/window_cover.h"
#include "host/desktop/window_events.h"
#include "host/desktop/window_input.h"
#include "host/desktop/window_loop.h"
#include "platform/screens.h"
#include "test_support.h"
#include "tests/window_fixture.h"

// The X and SDL libraries keep memory to the end of the process, which
// LeakSanitizer would report; it is not the game's.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using namespace host;

// A flight flapped every 34 frames and restarted by Y after each crash:
// 1 + 100 * 34 frames.
std::string long_flight() {
    std::string text = "A\n";
    for (int i = 0; i < 100; i++) text += "- *33\nY\n";
    return text;
}
constexpr uint64_t frames = 3401;

void tap(SDL_Keycode code) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = code;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    SDL_PushEvent(&event);
}

std::string crc_of(const uint8_t* top) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc32_of(top, platform::top_buffer_size)));
    return hex;
}

class ViewerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = window_test::start_xvfb(&xvfb_, dir_.path());
        ASSERT_NE(display_, "") << "Xvfb did not start";
        setenv("DISPLAY", display_.c_str(), 1);
        WindowConfig config;
        config.pause_on_focus_loss = false;  // no window manager gives it back
        Error error;
        ASSERT_TRUE(open_window(config, &error)) << error.message;
        opened_ = true;
    }
    void TearDown() override {
        if (opened_) close_window();
        xvfb_.reset();
    }

    test_support::TempDir dir_;
    std::string display_;
    std::unique_ptr<window_test::Process> xvfb_;
    bool opened_ = false;
};

// What the viewer showed after each key or turn.
struct Seen {
    uint64_t position;
    double speed;
    bool playing;
    bool operator==(const Seen&) const = default;
};

TEST_F(ViewerWindow, KeysDriveTheViewerAndNoneReachesTheGame) {
    const int64_t period = frame_offset_ns(1);
    std::vector<Seen> seen;
    uint32_t game_keys = ~0u;
    std::string crc_shown;
    bool lines_on_bottom_screen = false;
    uint64_t shown_position = 0;
    ReplayReader reader;
    host::Error error;
    ASSERT_TRUE(reader.open_text("flight", long_flight(), &error)) << error.message;
    test_support::on_console([&] {
        Viewer viewer;
        Error open_error;
        if (!viewer.open(&reader, "flight", &open_error)) return;
        WindowViewer window_viewer(&viewer);
        int64_t t = 0;
        const auto note = [&] { seen.push_back({viewer.position(), viewer.speed(), viewer.playing()}); };
        while (!viewer.prepared() && window_viewer.step(t)) {}
        note();  // frame 1, playing at 1x
        window_viewer.step(t += period);
        note();  // one frame
        window_viewer.step(t += 10 * period);
        note();  // held: two frames' worth at most
        const struct {
            SDL_Keycode code;
        } keys[] = {{SDLK_k},      {SDLK_PERIOD},       {SDLK_PERIOD},      {SDLK_PERIOD},
                    {SDLK_COMMA},  {SDLK_RIGHTBRACKET}, {SDLK_LEFTBRACKET}, {SDLK_EQUALS},
                    {SDLK_EQUALS}, {SDLK_MINUS},        {SDLK_END},         {SDLK_HOME},
                    {SDLK_5},      {SDLK_RIGHT},        {SDLK_RIGHT},       {SDLK_LEFT},
                    {SDLK_SPACE},  {SDLK_ESCAPE}};
        for (const auto& key : keys) {
            tap(key.code);
            window_viewer.step(t);
            note();
        }
        // The game's keys: A, the D-pad, restart, SELECT (Space, Left and
        // Right are the viewer's; START asks to quit, below).
        for (SDL_Keycode code : {SDLK_a, SDLK_UP, SDLK_y, SDLK_BACKSPACE}) {
            tap(code);
            window_viewer.step(t);
        }
        note();
        HeldInput held{};
        window_backend().read_input(&held);
        game_keys = held.keys;
        tap(SDLK_k);
        window_viewer.step(t);
        window_viewer.step(t += period);
        note();  // playing at 2x: two frames

        // The lines on the bottom screen (the lower half of the stacked
        // window), where they hide no play: the panel's grey border near
        // its top edge; the frame itself is as the game drew it.
        shown_position = viewer.position();
        crc_shown = crc_of(viewer.top());
        SDL_Window* window = nullptr;
        for (Uint32 id = 1; id < 100 && window == nullptr; id++) window = SDL_GetWindowFromID(id);
        SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
        if (surface != nullptr && SDL_LockSurface(surface) == 0) {
            const int x = surface->w / 2;
            for (int y = surface->h / 2; y < surface->h / 2 + 40 && !lines_on_bottom_screen; y++) {
                Uint32 pixel = 0;
                std::memcpy(&pixel,
                            static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch +
                                x * surface->format->BytesPerPixel,
                            surface->format->BytesPerPixel);
                Uint8 r = 0, g = 0, b = 0;
                SDL_GetRGB(pixel, surface->format, &r, &g, &b);
                lines_on_bottom_screen = r == 96 && g == 96 && b == 112;
            }
            SDL_UnlockSurface(surface);
        }
    });
    const std::vector<Seen> expected = {
        {1, 1, true},  {2, 1, true},       {4, 1, true},    {4, 1, false},    {5, 1, false},    {6, 1, false},
        {7, 1, false}, {6, 1, false},      {604, 1, false}, {6, 1, false},    {6, 2, false},    {6, 4, false},
        {6, 2, false}, {frames, 2, false}, {1, 2, false},   {1701, 2, false}, {1702, 2, false}, {1703, 2, false},
        {1702, 2, false}, {1702, 2, true}, {1702, 2, false}, {1702, 2, false}, {1704, 2, true},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(game_keys, 0u) << "no key reaches the game while watching";
    EXPECT_TRUE(lines_on_bottom_screen);

    const std::string log = dir_.file("straight.log");
    test_support::write_file(dir_.file("flight.replay"), long_flight());
    const auto result = test_support::run_binary(
        {"--headless", "--replay", dir_.file("flight.replay"), "--sd", dir_.file("none"), "--frame-log", log}, dir_);
    ASSERT_EQ(result.status, 0) << result.error_output;
    const std::vector<test_support::LoggedFrame> straight = test_support::read_frame_log(log);
    ASSERT_EQ(straight.size(), frames);
    EXPECT_EQ(crc_shown, straight[shown_position - 1].crc) << "the line is not in the frame";
}

// START asks while watching too ("Press Return again to quit"), and a
// second START 0.5 s to 4 s later ends watching; two 0.1 s apart end
// nothing, and any other key goes back to watching.
int64_t viewer_now_ns = 0;

TEST_F(ViewerWindow, StartAsksAndASecondStartEndsWatching) {
    ReplayReader reader;
    host::Error error;
    ASSERT_TRUE(reader.open_text("flight", long_flight(), &error)) << error.message;
    std::vector<std::string> asked;
    bool ended_too_soon = true, back = false, ended = false;
    test_support::on_console([&] {
        viewer_now_ns = 1'000'000'000;
        set_actions_clock([] { return viewer_now_ns; });
        Viewer viewer;
        Error open_error;
        if (!viewer.open(&reader, "flight", &open_error)) return;
        WindowViewer window_viewer(&viewer);
        int64_t t = 0;
        while (!viewer.prepared() && window_viewer.step(t)) {}
        tap(SDLK_RETURN);
        handle_pending_events(desktop_window());
        asked = centre_lines(desktop_window(), 80, 40);
        tap(SDLK_k);  // back to watching
        back = window_viewer.step(t += frame_offset_ns(1)) && centre_lines(desktop_window(), 80, 40).empty();
        tap(SDLK_RETURN);
        handle_pending_events(desktop_window());
        viewer_now_ns += 100'000'000;
        tap(SDLK_RETURN);
        handle_pending_events(desktop_window());
        ended_too_soon = window_quit_asked(desktop_window());
        viewer_now_ns += 900'000'000;
        tap(SDLK_RETURN);
        ended = !window_viewer.step(t += frame_offset_ns(1)) && window_quit_asked(desktop_window());
        set_actions_clock(monotonic_ns);
    });
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], "Press Return again to quit");
    EXPECT_TRUE(back) << "another key goes back to watching";
    EXPECT_FALSE(ended_too_soon) << "a double tap is no answer";
    EXPECT_TRUE(ended) << "the second START ends watching";
}

// The program on its own Xvfb, found and driven by xdotool.
class WindowProgram {
public:
    WindowProgram() {
        display_ = window_test::start_xvfb(&xvfb_, dir.path());
        std::filesystem::create_directory(dir.file("home"));
    }
    std::vector<std::string> env() const {
        return {"PATH=/usr/bin:/bin",
                "DISPLAY=" + display_,
                "HOME=" + dir.file("home"),
                "XDG_DATA_HOME=" + dir.file("data"),
                "XDG_CACHE_HOME=" + dir.file("cache"),
                "ASAN_OPTIONS=detect_leaks=0"};
    }
    bool up() const { return !display_.empty(); }
    void start(std::vector<std::string> args) {
        args.insert(args.begin(), GLIMBY_BINARY);
        game_ = std::make_unique<window_test::Process>(args, env(), dir.file("game.out"), dir.file("game.err"));
    }
    int tool(const std::vector<std::string>& args) {
        window_test::Process p(args, env(), dir.file("tool.out"), "/dev/null");
        return p.wait_for(60);
    }
    std::string window() {
        std::string out;
        window_test::eventually([&] {
            return tool({"xdotool", "search", "--name", "Glimby Pixel"}) == 0 &&
                   !(out = window_test::read_file(dir.file("tool.out"))).empty();
        });
        return out.substr(0, out.find('\n'));
    }
    // Waits for a file whose name starts so in the folder.
    bool appears(const std::string& folder, const std::string& start) {
        return window_test::eventually([&] {
            if (!std::filesystem::is_directory(folder)) return false;
            for (const std::string& name : test_support::names_in(folder)) {
                if (name.rfind(start, 0) == 0 && name.find(".replay.") == std::string::npos) return true;
            }
            return false;
        });
    }
    int close(const std::string& id) {
        tool({"xdotool", "windowclose", id});
        return game_->wait_for(60);
    }
    int end_by(int signal_number) {
        game_->signal(signal_number);
        return game_->wait_for(60);
    }
    window_test::Image capture(const std::string& id) { return window_test::capture_window(id, dir.path(), env()); }
    // Whether the window shows the viewer's line at its top edge: a dark
    // panel where the top screen shows sky or pipes.
    bool shows_viewer_line(const std::string& id) {
        const window_test::Image shot = capture(id);
        // The panel's grey border near the top of the bottom screen, the
        // lower half of the stacked window.
        for (int y = shot.h / 2; y < shot.h / 2 + 40; y++) {
            if (shot.at(shot.w / 2, y) == "96,96,112") return true;
        }
        return false;
    }
    // Whether a notice shows: white text near the bottom edge, which the
    // game's own grey text never is.
    bool shows_notice(const std::string& id) {
        const window_test::Image shot = capture(id);
        int white = 0;
        for (int y = shot.h - 80; y < shot.h; y++) {
            for (int x = 0; x < shot.w; x++) white += shot.at(x, y) == "255,255,255";
        }
        return white > 100;
    }
    std::string errors() const { return window_test::read_file(dir.file("game.err")); }

    test_support::TempDir dir;

private:
    std::string display_;
    std::unique_ptr<window_test::Process> xvfb_;
    std::unique_ptr<window_test::Process> game_;
};

// first_run.replay up to its first flight's crash with 1 point, a new
// highscore, in frame 209, and a few frames on; then the player does
// nothing.
std::string lead_in() {
    const std::string run = test_support::read_file(std::string(GLIMBY_SOURCE_DIR) + "/tests/replays/first_run.replay");
    const size_t crash = run.find("- *32");
    return run.substr(0, run.find('\n', crash) + 1) + "- *5\n";
}

// A window session that sets a highscore leaves runs/best.replay; W ends
// the session, which is kept whole too, and watches it; the best run
// replays on a fresh card to the highscore that was saved.
TEST(WindowRuns, TheBestRunIsKeptAndWatched) {
    WindowProgram program;
    ASSERT_TRUE(program.up());
    test_support::write_file(program.dir.file("lead.replay"), lead_in());
    program.start({"--replay", program.dir.file("lead.replay")});
    const std::string id = program.window();
    ASSERT_NE(id, "") << program.errors();
    const std::string runs = program.dir.file("data/glimby-pixel/runs");
    ASSERT_TRUE(program.appears(runs, "best.replay")) << program.errors();
    EXPECT_EQ(test_support::names_in(runs), std::vector<std::string>{"best.replay"}) << "the session goes on";
    ASSERT_EQ(program.tool({"xdotool", "key", "--window", id, "w"}), 0);
    EXPECT_TRUE(program.appears(runs, "session-")) << "W ends the session";
    EXPECT_TRUE(window_test::eventually([&] { return program.shows_viewer_line(id); }))
        << "and the window shows the viewer";
    EXPECT_EQ(program.close(id), 0) << program.errors();
    EXPECT_EQ(program.errors(), "");

    const std::string best = test_support::read_file(runs + "/best.replay");
    EXPECT_EQ(best.rfind("# glimby-pixel recording: one frame a line\n#! highscore=0\n", 0), 0u) << best;
    const std::string saved = test_support::read_file(program.dir.file("data/glimby-pixel/glimbypixel.bin"));
    EXPECT_EQ(saved, std::string("\x01\x00", 2));
    const std::string fresh = program.dir.file("fresh");
    std::filesystem::create_directory(fresh);
    const std::string log = program.dir.file("best.log");
    const auto replayed = test_support::run_binary(
        {"--headless", "--replay", runs + "/best.replay", "--sd", fresh, "--frame-log", log}, program.dir);
    EXPECT_EQ(replayed.status, 0) << replayed.error_output;
    EXPECT_EQ(test_support::read_file(fresh + "/glimbypixel.bin"), saved);
    EXPECT_EQ(test_support::read_frame_log(log).size(), 209u) << "up to the game over that set it";
}

// The best run watched after playing, in the same process, ends on a
// signal with 128 + its number as the session played before it would.
TEST(WindowRuns, ASignalEndsTheBestRunWatched) {
    WindowProgram program;
    ASSERT_TRUE(program.up());
    test_support::write_file(program.dir.file("lead.replay"), lead_in());
    program.start({"--replay", program.dir.file("lead.replay")});
    const std::string id = program.window();
    ASSERT_NE(id, "") << program.errors();
    ASSERT_TRUE(program.appears(program.dir.file("data/glimby-pixel/runs"), "best.replay")) << program.errors();
    ASSERT_EQ(program.tool({"xdotool", "key", "--window", id, "w"}), 0);
    ASSERT_TRUE(window_test::eventually([&] { return program.shows_viewer_line(id); })) << program.errors();
    EXPECT_EQ(program.end_by(SIGTERM), 128 + SIGTERM) << program.errors();
}

TEST(WindowRuns, NoneAreKeptForAnSdCard) {
    WindowProgram program;
    ASSERT_TRUE(program.up());
    test_support::write_file(program.dir.file("lead.replay"), lead_in());
    const std::string sd = program.dir.file("sd");
    std::filesystem::create_directory(sd);
    program.start({"--sd", sd, "--replay", program.dir.file("lead.replay")});
    const std::string id = program.window();
    ASSERT_NE(id, "") << program.errors();
    ASSERT_TRUE(program.appears(sd, "glimbypixel.bin")) << program.errors();
    ASSERT_EQ(program.tool({"xdotool", "key", "--window", id, "w"}), 0);  // nothing kept: a notice
    ASSERT_TRUE(window_test::eventually([&] { return program.shows_notice(id); })) << "W was not handled";
    EXPECT_FALSE(program.shows_viewer_line(id)) << "the game goes on";
    EXPECT_EQ(program.close(id), 0) << program.errors();
    EXPECT_EQ(test_support::names_in(sd), std::vector<std::string>{"glimbypixel.bin"});
    EXPECT_FALSE(std::filesystem::exists(program.dir.file("data"))) << "nothing in the player's data folder";
}

// --watch as a program: a run shown until the window is closed, with no
// file written anywhere (no card, no window state); what it cannot watch
// refused before any window.
TEST(WatchProgram, WritesNothingAndRefusesWhatItCannotWatch) {
    test_support::TempDir dir;
    std::unique_ptr<window_test::Process> xvfb;
    const std::string display = window_test::start_xvfb(&xvfb, dir.path());
    ASSERT_NE(display, "");
    const std::string home = dir.file("home");
    std::filesystem::create_directory(home);
    test_support::write_file(dir.file("idle.replay"), "- *100000\n");
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "DISPLAY=" + display, "HOME=" + home,
                                          "XDG_CACHE_HOME=" + dir.file("cache"), "ASAN_OPTIONS=detect_leaks=0"};
    {
        window_test::Process game({GLIMBY_BINARY, "--watch", dir.file("idle.replay")}, env, dir.file("game.out"),
                                  dir.file("game.err"));
        const auto run = [&](const std::vector<std::string>& args) {
            window_test::Process tool(args, env, dir.file("tool.out"), "/dev/null");
            return tool.wait_for(60) == 0 ? window_test::read_file(dir.file("tool.out")) : std::string();
        };
        std::string id;
        window_test::eventually([&] { return !(id = run({"xdotool", "search", "--name", "Glimby Pixel"})).empty(); });
        ASSERT_FALSE(id.empty()) << window_test::read_file(dir.file("game.err"));
        id = id.substr(0, id.find('\n'));
        // Closed once it shows, as a player closes it.
        ASSERT_TRUE(window_test::eventually(
            [&] { return run({"xwininfo", "-id", id}).find("Map State: IsViewable") != std::string::npos; }));
        run({"xdotool", "windowclose", id});
        EXPECT_EQ(game.wait_for(60), 0) << window_test::read_file(dir.file("game.err"));
    }
    EXPECT_TRUE(test_support::names_in(home).empty()) << "watching wrote into the home directory";

    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"--watch", "AQIA_f9B"},
         "AQIA_f9B: no such file, and not a share link: the link is cut short (its compressed run ends early)\n"},
        {{"--watch", dir.file("missing.replay")},
         dir.file("missing.replay") + ": no such file, and not a share link: bad base64url data: '/' is no letter of it\n"},
        {{"--watch", dir.file("idle.replay"), "--replay", dir.file("idle.replay")},
         "glimby-pixel: --watch shows a run in the window: not with --headless, --replay, --record, --frame-log or "
         "--dump-frames\n"},
    };
    for (const Case& c : cases) {
        const test_support::RunResult result = test_support::run_binary(c.args, dir);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.error_output, c.line);
    }
}

// A signal ends watching at once, as it ends playing: SIGTERM, SIGINT and
// SIGHUP each end --watch with 128 + the signal's number.
TEST(WatchProgram, EndsOnASignal) {
    test_support::TempDir dir;
    std::unique_ptr<window_test::Process> xvfb;
    const std::string display = window_test::start_xvfb(&xvfb, dir.path());
    ASSERT_NE(display, "");
    const std::string home = dir.file("home");
    std::filesystem::create_directory(home);
    test_support::write_file(dir.file("idle.replay"), "- *100000\n");
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "DISPLAY=" + display, "HOME=" + home,
                                          "XDG_CACHE_HOME=" + dir.file("cache"), "ASAN_OPTIONS=detect_leaks=0"};
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        window_test::Process game({GLIMBY_BINARY, "--watch", dir.file("idle.replay")}, env, dir.file("game.out"),
                                  dir.file("game.err"));
        std::string id;
        for (int i = 0; i < 200 && id.empty(); i++) {
            window_test::Process search({"xdotool", "search", "--name", "Glimby Pixel"}, env, dir.file("search.out"),
                                        "/dev/null");
            if (search.wait_for(10) == 0) id = window_test::read_file(dir.file("search.out"));
            if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_FALSE(id.empty()) << window_test::read_file(dir.file("game.err"));
        game.signal(signal_number);
        EXPECT_EQ(game.wait_for(20), 128 + signal_number) << window_test::read_file(dir.file("game.err"));
    }
}

}  // namespace
