// The window backend inside this process, on a private Xvfb: gamepads
// plugged in and out (SDL's virtual joysticks stand in for real ones), focus
// loss releasing what is held, the hold while the window is hidden, the
// pause, frame advance, fast-forward and help holding the frames, the idle
// cursor, pad mappings from the configuration folder, and the window
// manager closing the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "game/game_state.h"
#include "host/common/replay/share_link.h"
#include "host/common/run/frame_pacer.h"
#include "host/common/run/session.h"
#include "host/desktop/backend_sdl.h"
#include "host/desktop/config.h"
#include "host/desktop/help_text.h"
#include "host/desktop/key_map.h"
#include "host/desktop/pacing.h"
#include "host/desktop/window.h"
#include "host/desktop/window_actions.h"
#include "host/desktop/window_cover.h"
#include "host/desktop/window_events.h"
#include "host/desktop/window_input.h"
#include "host/desktop/window_layout.h"
#include "host/desktop/window_loop.h"
#include "platform/input.h"
#include "platform/screens.h"
#include "tests/window_support.h"
// Last: Xlib's macros (None, Bool) would clash with the test framework's names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

// The X and SDL libraries keep memory to the end of the process, which
// LeakSanitizer would report; it is not the game's.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using namespace window_test;
using namespace host;
using namespace platform;

// The question's clock, driven by the tests' steps.
int64_t test_now_ns = 0;
int64_t test_clock() { return test_now_ns; }
void later_ms(int64_t ms) { test_now_ns += ms * 1'000'000; }

class WindowBackend : public ::testing::Test {
protected:
    void SetUp() override {
        test_now_ns = 1'000'000'000;
        set_actions_clock(test_clock);
        char dir_template[] = "/tmp/glimby-backend-XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir_ = dir_template;
        display_ = start_xvfb(&xvfb_, dir_);
        ASSERT_NE(display_, "") << "Xvfb did not start: " << read_file(dir_ + "/xvfb.err");
        setenv("DISPLAY", display_.c_str(), 1);
        reopen(WindowConfig{});
    }

    void reopen(const WindowConfig& config) {
        if (backend_ != nullptr) close_window();
        Error error;
        ASSERT_TRUE(open_window(config, &error)) << error.message;
        backend_ = &window_backend();
    }

    void TearDown() override {
        set_actions_clock(monotonic_ns);
        if (backend_ != nullptr) close_window();
        session_reset();
        xvfb_.reset();
        std::system(("rm -rf " + dir_).c_str());
    }

    HeldInput read() {
        HeldInput held{};
        backend_->read_input(&held);
        return held;
    }

    SDL_Window* window() {
        for (Uint32 id = 1; id < 100; id++) {
            if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
        }
        return nullptr;
    }

    std::string dir_;
    std::string display_;
    std::unique_ptr<Process> xvfb_;
    const Backend* backend_ = nullptr;
};

TEST_F(WindowBackend, GamepadPluggedInAndOut) {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    ASSERT_TRUE(window_may_run(desktop_window()));
    EXPECT_EQ(read().keys, 0u) << "a pad at rest";

    // The virtual pad's buttons and axes come in SDL's game-controller order.
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 1);  // east: A
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_BACK, 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    EXPECT_EQ(read().keys, KEY_A | KEY_SELECT | KEY_CPAD_UP | KEY_CSTICK_RIGHT | KEY_ZR);

    SDL_JoystickClose(stick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    ASSERT_TRUE(window_may_run(desktop_window()));
    EXPECT_EQ(read().keys, 0u) << "unplugged";
}

TEST_F(WindowBackend, FocusLossReleasesKeysAndStylus) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&event);
    // A finger rather than the mouse, which the X server's own pointer moves.
    event = SDL_Event{};
    event.type = SDL_FINGERDOWN;
    event.tfinger.fingerId = 7;
    event.tfinger.x = 400.5f / 800;  // bottom pixel 160, 110 at scale 2
    event.tfinger.y = 700.5f / 960;
    SDL_PushEvent(&event);
    HeldInput held = read();
    EXPECT_EQ(held.keys, KEY_A);
    EXPECT_TRUE(held.touched);
    EXPECT_EQ(held.px, 160);
    EXPECT_EQ(held.py, 110);
    held = read();
    EXPECT_EQ(held.keys, KEY_A) << "still held";
    EXPECT_TRUE(held.touched);

    event = SDL_Event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
    held = read();
    EXPECT_EQ(held.keys, 0u);
    EXPECT_FALSE(held.touched);
}

TEST_F(WindowBackend, HeldWhileHiddenUntilShownOrStopped) {
    // Hiding takes the focus away, which pauses unless configured not to.
    WindowConfig config;
    config.pause_on_focus_loss = false;
    reopen(config);
    SDL_Window* w = window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(window_may_run(desktop_window()));

    // Shown again from outside, by the X server's other client.
    SDL_HideWindow(w);
    std::atomic<bool> shown{false};
    std::thread show([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        shown = true;
        Process map({"xdotool", "search", "--name", "Glimby Pixel", "windowmap"},
                    {"PATH=/usr/bin:/bin", "DISPLAY=" + display_}, "/dev/null", "/dev/null");
        map.wait_for(10);
    });
    EXPECT_TRUE(window_may_run(desktop_window()));
    EXPECT_TRUE(shown) << "running() returned while the window was hidden";
    show.join();
    EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN, 0u);

    // A stop signal ends the hold too.
    SDL_HideWindow(w);
    std::atomic<bool> stopped{false};
    std::thread stop([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stopped = true;
        request_stop(SIGTERM);
    });
    window_may_run(desktop_window());
    EXPECT_TRUE(stopped) << "running() returned while the window was hidden";
    stop.join();
    EXPECT_EQ(stop_signal(), SIGTERM);
}

void push_key(SDL_EventType type, SDL_Keycode code) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = code;
    SDL_PushEvent(&event);
}

void tap(SDL_Keycode code) {
    push_key(SDL_KEYDOWN, code);
    push_key(SDL_KEYUP, code);
}

void push_window_event(SDL_WindowEventID what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    SDL_PushEvent(&event);
}

// running() with `later` done by another thread after 300 ms: whether
// running() returned only after it.
bool held_until(std::function<void()> later) {
    std::atomic<bool> done{false};
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        done = true;
        later();
    });
    window_may_run(desktop_window());
    const bool held = done;
    other.join();
    return held;
}

// Pause, resume, step: which keys hold the game, which let it go, and that
// none of them reaches the game.
TEST_F(WindowBackend, PauseHoldsFramesUntilThePlayerResumes) {
    const struct {
        const char* what;
        std::function<void()> pause, resume;
    } cases[] = {
        {"Escape, then P", [] { tap(SDLK_ESCAPE); }, [] { tap(SDLK_p); }},
        {"focus lost, then Escape", [] { push_window_event(SDL_WINDOWEVENT_FOCUS_LOST); }, [] { tap(SDLK_ESCAPE); }},
        {"minimised, then P", [] { push_window_event(SDL_WINDOWEVENT_MINIMIZED); }, [] { tap(SDLK_p); }},
        {"help, then any key", [] { tap(SDLK_F1); }, [] { tap(SDLK_a); }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(window_may_run(desktop_window())) << c.what;
        c.pause();
        EXPECT_TRUE(held_until(c.resume)) << c.what << ": running() returned while paused";
        EXPECT_EQ(read().keys, 0u) << c.what << ": a pause key reached the game";
        // A focus that comes back does not resume by itself.
        push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
        ASSERT_TRUE(window_may_run(desktop_window())) << c.what;
    }
}

TEST_F(WindowBackend, FrameAdvanceRunsOneFrameWhilePaused) {
    ASSERT_TRUE(window_may_run(desktop_window()));
    tap(SDLK_ESCAPE);
    // A held for the stepped frame, then one frame.
    push_key(SDL_KEYDOWN, SDLK_a);
    tap(SDLK_PERIOD);
    ASSERT_TRUE(window_may_run(desktop_window()));
    EXPECT_EQ(read().keys, KEY_A) << "the stepped frame reads what is held";
    // Still paused: the next frame waits for the pause key.
    EXPECT_TRUE(held_until([] { tap(SDLK_ESCAPE); }));
    EXPECT_EQ(read().keys, 0u) << "resuming lets go of what was held across the pause";
    // Not paused, the frame-advance key does nothing.
    tap(SDLK_PERIOD);
    ASSERT_TRUE(window_may_run(desktop_window()));
    ASSERT_TRUE(window_may_run(desktop_window()));
}

TEST_F(WindowBackend, FocusLossNeedNotPause) {
    WindowConfig config;
    config.pause_on_focus_loss = false;
    reopen(config);
    ASSERT_TRUE(window_may_run(desktop_window()));
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    push_window_event(SDL_WINDOWEVENT_MINIMIZED);
    // Only a hold that lasts is ended from outside, as the test fails then.
    std::atomic<bool> returned{false};
    std::atomic<bool> stopped{false};
    std::thread stop([&] {
        if (!eventually([&] { return returned.load(); })) {
            stopped = true;
            request_stop(SIGTERM);
        }
    });
    EXPECT_TRUE(window_may_run(desktop_window()));
    returned = true;
    stop.join();
    EXPECT_FALSE(stopped) << "paused although configured not to";
}

bool same_rate(const FrameRate& a, const FrameRate& b) {
    return a.numerator == b.numerator && a.denominator == b.denominator;
}

// Fast-forward without a limit paces no frame (the rate {0, 1}: each one
// as soon as the one before is done); let go, the pace is the handheld's
// again, at which 30 frames take half a second: never less, as a frame is
// never early, however busy the machine.
TEST_F(WindowBackend, FastForwardWhileHeld) {
    WindowConfig config;
    config.fast_forward_rate = unlimited_rate;
    reopen(config);
    const auto thirty_frames = [] {
        const auto start = Clock::now();
        for (int i = 0; i < 30; i++) {
            window_may_run(desktop_window());
            window_wait_frame(desktop_window());
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    push_key(SDL_KEYDOWN, SDLK_TAB);
    ASSERT_TRUE(window_may_run(desktop_window()));
    EXPECT_TRUE(same_rate(window_frame_rate(desktop_window()), FrameRate{0, 1}));
    thirty_frames();
    EXPECT_TRUE(same_rate(window_frame_rate(desktop_window()), FrameRate{0, 1})) << "while held";
    EXPECT_EQ(read().keys, 0u) << "the fast-forward key is no handheld key";
    push_key(SDL_KEYUP, SDLK_TAB);
    EXPECT_GT(thirty_frames(), 0.4);
    EXPECT_TRUE(same_rate(window_frame_rate(desktop_window()), handheld_rate));
}

// Fast-forward at its rate (3x by default, 2x to 10x in the configuration)
// and slow motion (0.5x) while their keys are held, paused or not; then the
// handheld's pace again. The keys reach no frame.
TEST_F(WindowBackend, SpeedKeysSetThePace) {
    const struct { int fast_rate, slow_percent; } configs[] = {{3, 50}, {10, 25}};
    for (const auto& c : configs) {
        WindowConfig config;
        config.fast_forward_rate = c.fast_rate;
        config.slow_motion_percent = c.slow_percent;
        reopen(config);
        ASSERT_TRUE(window_may_run(desktop_window()));
        EXPECT_TRUE(same_rate(window_frame_rate(desktop_window()), handheld_rate));
        push_key(SDL_KEYDOWN, SDLK_TAB);
        ASSERT_TRUE(window_may_run(desktop_window()));
        EXPECT_TRUE(same_rate(window_frame_rate(desktop_window()), fast_rate(c.fast_rate))) << c.fast_rate;
        EXPECT_EQ(read().keys, 0u) << "the fast-forward key is no handheld key";
        push_key(SDL_KEYUP, SDLK_TAB);
        push_key(SDL_KEYDOWN, SDLK_LSHIFT);
        ASSERT_TRUE(window_may_run(desktop_window()));
        EXPECT_TRUE(same_rate(window_frame_rate(desktop_window()), slow_rate(c.slow_percent)));
        EXPECT_EQ(read().keys, 0u);
        push_key(SDL_KEYUP, SDLK_LSHIFT);
        ASSERT_TRUE(window_may_run(desktop_window()));
        EXPECT_TRUE(same_rate(window_frame_rate(desktop_window()), handheld_rate));
        // Paused, a held speed key runs frames at its pace; let go, the
        // pause holds again.
        tap(SDLK_ESCAPE);
        push_key(SDL_KEYDOWN, SDLK_TAB);
        ASSERT_TRUE(window_may_run(desktop_window())) << "fast-forward runs frames while paused";
        push_key(SDL_KEYUP, SDLK_TAB);
        EXPECT_TRUE(held_until([] { tap(SDLK_ESCAPE); })) << "let go, the pause holds";
    }
}

// A mouse-only player resumes from a pause with a click, which does not
// reach the game as a touch.
TEST_F(WindowBackend, ClickResumesFromAPause) {
    ASSERT_TRUE(window_may_run(desktop_window()));
    tap(SDLK_ESCAPE);
    EXPECT_TRUE(held_until([] {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = 400;  // on the bottom screen at scale 2
        event.button.y = 700;
        SDL_PushEvent(&event);
        event.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&event);
    })) << "held until the click";
    EXPECT_FALSE(read().touched) << "the click that resumed is no touch";
}

// A press on the top screen is A until it is let go, as a tap there is in
// the page; it is no touch, even dragged onto the bottom screen, and a
// press on the bottom screen is the stylus, not A. (The window is stacked
// at scale 2: the top screen is 800 x 480 above the bottom one.)
TEST_F(WindowBackend, PressOnTheTopScreenIsA) {
    ASSERT_TRUE(window_may_run(desktop_window()));
    const auto mouse = [](Uint32 type, int x, int y) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = x;
            event.button.y = y;
        }
        SDL_PushEvent(&event);
    };
    mouse(SDL_MOUSEBUTTONDOWN, 400, 200);
    HeldInput held = read();
    EXPECT_EQ(held.keys, KEY_A);
    EXPECT_FALSE(held.touched);
    mouse(SDL_MOUSEMOTION, 400, 700);
    held = read();
    EXPECT_EQ(held.keys, KEY_A) << "held while the button is";
    EXPECT_FALSE(held.touched) << "no touch from a press that began on the top screen";
    mouse(SDL_MOUSEBUTTONUP, 400, 700);
    EXPECT_EQ(read().keys, 0u);
    // Down and up between two frames still flaps once.
    mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    mouse(SDL_MOUSEBUTTONUP, 10, 10);
    EXPECT_EQ(read().keys, KEY_A);
    EXPECT_EQ(read().keys, 0u);
    mouse(SDL_MOUSEBUTTONDOWN, 400, 700);
    held = read();
    EXPECT_EQ(held.keys, 0u);
    EXPECT_TRUE(held.touched) << "the bottom screen is the stylus";
    mouse(SDL_MOUSEBUTTONUP, 400, 700);
    read();
    // Focus lost lets go of it like a key.
    mouse(SDL_MOUSEBUTTONDOWN, 400, 200);
    EXPECT_EQ(read().keys, KEY_A);
    release_live_input(desktop_window());
    EXPECT_EQ(read().keys, 0u);
}

// START during live play asks first, naming the key ("Press Return again
// to quit"), and only a second START 0.5 s to 4 s later reaches the game:
// two 0.1 s apart end nothing; any other key resumes. With confirm_quit =
// no, START goes to the game at once.
TEST_F(WindowBackend, StartAsksBeforeQuitting) {
    read();  // live play: no replay feeds the game
    ASSERT_TRUE(window_may_run(desktop_window()));
    tap(SDLK_RETURN);
    later_ms(100);
    tap(SDLK_RETURN);
    handle_pending_events(desktop_window());
    EXPECT_FALSE(frame_may_run(desktop_window())) << "a double tap is no answer: still asked";
    EXPECT_EQ(read().keys, 0u);
    later_ms(900);
    EXPECT_TRUE(held_until([] { tap(SDLK_RETURN); })) << "held by the question until the answer";
    EXPECT_EQ(read().keys, KEY_START) << "the answer reaches the game";
    EXPECT_EQ(read().keys, 0u) << "once";

    ASSERT_TRUE(window_may_run(desktop_window()));
    tap(SDLK_KP_ENTER);
    handle_pending_events(desktop_window());
    const std::vector<std::string> asked = centre_lines(desktop_window(), 80, 40);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], "Press Keypad Enter again to quit");
    EXPECT_TRUE(held_until([] { tap(SDLK_a); })) << "held until another key";
    EXPECT_EQ(read().keys, 0u) << "neither START nor the key that resumed reach the game";
    EXPECT_TRUE(centre_lines(desktop_window(), 80, 40).empty()) << "back to the game";

    WindowConfig config;
    config.confirm_quit = false;
    reopen(config);
    read();
    ASSERT_TRUE(window_may_run(desktop_window()));
    tap(SDLK_RETURN);
    ASSERT_TRUE(window_may_run(desktop_window())) << "not held";
    EXPECT_EQ(read().keys, KEY_START);
}

// The question's own keys answer START whatever START is bound to: the
// rebound key asks, naming it, and Return 0.1 s later is no answer either,
// but 1 s later it is, and START reaches the game.
TEST_F(WindowBackend, EnterAnswersStartWhereverStartIsBound) {
    WindowConfig config;
    config.bindings.keys[static_cast<int>(Action::Start)] = {SDLK_s};
    reopen(config);
    read();
    ASSERT_TRUE(window_may_run(desktop_window()));
    tap(SDLK_s);
    handle_pending_events(desktop_window());
    const std::vector<std::string> asked = centre_lines(desktop_window(), 80, 40);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], "Press S again to quit");
    later_ms(100);
    tap(SDLK_RETURN);
    handle_pending_events(desktop_window());
    EXPECT_FALSE(frame_may_run(desktop_window())) << "Return 0.1 s later is no answer: still asked";
    EXPECT_EQ(read().keys, 0u);
    later_ms(900);
    EXPECT_TRUE(held_until([] { tap(SDLK_RETURN); })) << "held by the question until the answer";
    EXPECT_EQ(read().keys, KEY_START) << "Return answered: START reaches the game";
}

// A pad's START asks first too; the pointer button turns the pad pointer
// on: the right stick moves it over the bottom screen, the right trigger
// touches there, and neither is the C-stick or ZR meanwhile.
TEST_F(WindowBackend, PadStartAsksAndPadPointerTouches) {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    read();
    ASSERT_TRUE(window_may_run(desktop_window()));
    const auto press = [stick](SDL_GameControllerButton button) {
        SDL_JoystickSetVirtualButton(stick, button, 1);
        handle_pending_events(desktop_window());
        SDL_JoystickSetVirtualButton(stick, button, 0);
        handle_pending_events(desktop_window());
    };
    press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(read().keys, 0u) << "asked, not passed";
    EXPECT_FALSE(frame_may_run(desktop_window()));
    EXPECT_EQ(centre_lines(desktop_window(), 80, 40)[0], "Press start again to quit");
    later_ms(1000);
    press(SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(read().keys, KEY_START) << "the answer";

    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    EXPECT_EQ(read().keys, KEY_CSTICK_RIGHT) << "off, the right stick is the C-stick";
    press(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    HeldInput held = read();
    EXPECT_EQ(held.keys, 0u) << "on, it is not";
    EXPECT_FALSE(held.touched);
    read();
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, 0);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    held = read();
    EXPECT_EQ(held.keys, 0u) << "nor is the trigger ZR";
    ASSERT_TRUE(held.touched);
    // From the middle, two frames of the stick all the way right.
    EXPECT_EQ(held.px, 160 + 2 * 5);
    EXPECT_EQ(held.py, 120);
    uint16_t px = 0, py = 0;
    bool touching = false;
    EXPECT_TRUE(pad_pointer_at(desktop_window(), &px, &py, &touching)) << "shown while on";
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    press(SDL_CONTROLLER_BUTTON_RIGHTSTICK);
    EXPECT_FALSE(pad_pointer_at(desktop_window(), &px, &py, &touching));
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    EXPECT_EQ(read().keys, KEY_ZR) << "off again";
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
}

// A configuration file that is no plain, small file (here a pipe without a
// writer) is neither read nor replaced when the controls page leaves: one
// line, and the window goes on.
TEST_F(WindowBackend, ControlsPageLeavesAFileThatIsNoFileAlone) {
    WindowConfig config;
    config.config_file = dir_ + "/controls.ini";
    ASSERT_EQ(mkfifo(config.config_file.c_str(), 0644), 0);
    reopen(config);
    ASSERT_TRUE(window_may_run(desktop_window()));
    tap(SDLK_F2);
    tap(SDLK_RETURN);
    tap(SDLK_k);  // A on K
    testing::internal::CaptureStderr();
    tap(SDLK_ESCAPE);
    handle_pending_events(desktop_window());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "glimby-pixel: the controls are not kept: " + config.config_file +
                        ": not a plain file; they last until the game ends\n");
    struct stat st;
    ASSERT_EQ(lstat(config.config_file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(window_may_run(desktop_window()));
}

// The controls page: a key bound there leaves the action that had it, and
// the page says so; F5 puts every default back; the pad works it too; the
// game is held meanwhile, and the page's keys reach no frame. Leaving
// writes the file, which reads back as the page left the controls.
TEST_F(WindowBackend, ControlsPageShowsAndSettlesClashes) {
    WindowConfig config;
    config.config_file = dir_ + "/controls.ini";
    reopen(config);
    ASSERT_TRUE(window_may_run(desktop_window()));
    const auto page_says = [](const std::string& text) {
        for (const std::string& line : centre_lines(desktop_window(), 120, 60)) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    };
    tap(SDLK_F2);
    handle_pending_events(desktop_window());
    EXPECT_FALSE(frame_may_run(desktop_window())) << "held while the page shows";
    EXPECT_TRUE(page_says("> A "));
    for (int i = 0; i < 14; i++) tap(SDLK_DOWN);  // to pause, after the handheld's 14 keys
    tap(SDLK_RETURN);
    tap(SDLK_SPACE);
    handle_pending_events(desktop_window());
    EXPECT_TRUE(page_says("Space was A; now it is Pause / resume")) << "the clash, settled";
    EXPECT_EQ(key_names(desktop_window().controls.bindings, Action::A), "A");
    EXPECT_EQ(key_names(desktop_window().controls.bindings, Action::Pause), "Space");
    tap(SDLK_F5);
    handle_pending_events(desktop_window());
    EXPECT_EQ(key_names(desktop_window().controls.bindings, Action::A), "A, Space") << "the defaults back";
    EXPECT_EQ(key_names(desktop_window().controls.bindings, Action::Pause), "Escape, P");

    // The pad: up to the handheld's Y, choose, then the pad's x button.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    handle_pending_events(desktop_window());
    const auto press = [stick](SDL_GameControllerButton button) {
        SDL_JoystickSetVirtualButton(stick, button, 1);
        handle_pending_events(desktop_window());
        SDL_JoystickSetVirtualButton(stick, button, 0);
        handle_pending_events(desktop_window());
    };
    for (int i = 0; i < 11; i++) press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    press(SDL_CONTROLLER_BUTTON_A);
    press(SDL_CONTROLLER_BUTTON_Y);  // north: X's by default
    EXPECT_EQ(button_names(desktop_window().controls.bindings, Action::Y), "y");
    EXPECT_EQ(button_names(desktop_window().controls.bindings, Action::X), "-");
    press(SDL_CONTROLLER_BUTTON_B);  // leaves the page
    EXPECT_TRUE(frame_may_run(desktop_window()));
    EXPECT_EQ(read().keys, 0u) << "the page's keys reach no frame";
    WindowConfig read_back;
    std::vector<std::string> warnings;
    load_config(config.config_file, &read_back, &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(button_names(read_back.bindings, Action::Y), "y");
    EXPECT_EQ(button_names(read_back.bindings, Action::X), "-");
    EXPECT_EQ(key_names(read_back.bindings, Action::A), "A, Space");
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
}

// C puts the best run's share link on the clipboard, the link --link
// prints; with no best run kept, the clipboard is left alone.
TEST_F(WindowBackend, CopyLinkPutsTheBestRunsLinkOnTheClipboard) {
    WindowConfig config;
    config.best_run = dir_ + "/best.replay";
    reopen(config);
    ASSERT_TRUE(window_may_run(desktop_window()));
    ASSERT_EQ(SDL_SetClipboardText("before"), 0);
    tap(SDLK_c);
    handle_pending_events(desktop_window());
    char* held = SDL_GetClipboardText();
    EXPECT_STREQ(held, "before") << "no best run yet";
    SDL_free(held);
    write_file(config.best_run, "- *40\nA\n- *60\n");
    tap(SDLK_c);
    handle_pending_events(desktop_window());
    std::string link;
    host::Error error;
    ASSERT_TRUE(share_link_of_file(config.best_run, &link, &error)) << error.message;
    held = SDL_GetClipboardText();
    EXPECT_EQ(std::string(held), link);
    SDL_free(held);
    std::string text;
    ASSERT_TRUE(decode_share_link(link, &text, &error)) << error.message;
    EXPECT_EQ(text, "- *40\nA\n- *60\n");
    EXPECT_EQ(read().keys, 0u) << "C reaches no frame";
}

// W during a flight asks as START does ("Press W again to watch the best
// run"): two 0.1 s apart leave nothing, a second W 1 s later ends the
// session for the best run. Off a flight (the title) it needs no answer.
TEST_F(WindowBackend, WatchBestAsksDuringAFlight) {
    WindowConfig config;
    config.best_run = dir_ + "/best.replay";
    write_file(config.best_run, "- *40\nA\n- *60\n");
    reopen(config);
    read();  // live play
    game::state = game::GameState{};
    game::state.screen = game::Playing;
    ASSERT_TRUE(window_may_run(desktop_window()));
    tap(SDLK_w);
    handle_pending_events(desktop_window());
    EXPECT_FALSE(watch_best_asked(desktop_window())) << "asked first";
    ASSERT_FALSE(centre_lines(desktop_window(), 80, 40).empty());
    EXPECT_EQ(centre_lines(desktop_window(), 80, 40)[0], "Press W again to watch the best run");
    later_ms(100);
    tap(SDLK_w);
    handle_pending_events(desktop_window());
    EXPECT_FALSE(watch_best_asked(desktop_window())) << "a double tap is no answer";
    later_ms(900);
    tap(SDLK_w);
    EXPECT_FALSE(window_may_run(desktop_window())) << "the answer ends the session";
    EXPECT_TRUE(take_watch_best(desktop_window()));
    EXPECT_EQ(read().keys, 0u) << "W reaches no frame";

    reopen(config);
    read();
    game::state.screen = game::Title;
    tap(SDLK_w);
    EXPECT_FALSE(window_may_run(desktop_window())) << "on the title W watches at once";
    EXPECT_TRUE(take_watch_best(desktop_window()));
    game::state = game::GameState{};
}

// The help says how the frames are paced and why: on Xvfb the processor
// draws, which cannot wait for a display's refresh.
TEST_F(WindowBackend, HelpSaysHowFramesArePaced) {
    ASSERT_TRUE(window_may_run(desktop_window()));
    tap(SDLK_F1);
    handle_pending_events(desktop_window());
    bool said = false;
    for (const std::string& line : centre_lines(desktop_window(), 120, 80)) {
        said = said || line ==
                           "Frames on the game's own clock (59.83 a second): drawing on the processor cannot "
                           "wait for the display";
    }
    EXPECT_TRUE(said);
    EXPECT_EQ(desktop_window().loop.pacing.reason.find("Frames on the game's own clock"), 0u);
}

// A pad SDL does not know, described in gamecontrollerdb.txt in the
// configuration folder.
TEST_F(WindowBackend, PadMappingsFromTheConfigurationFolder) {
    const char* guid = "03000000aaaa0000bbbb000000000000";
    const SDL_JoystickGUID id = SDL_JoystickGetGUIDFromString(guid);
    ASSERT_EQ(SDL_GameControllerMappingForGUID(id), nullptr) << "a pad SDL knows already";
    write_file(dir_ + "/gamecontrollerdb.txt",
               "# a comment\n" + std::string(guid) + ",Homemade Pad,a:b0,b:b1,x:b2,y:b3,start:b7,platform:Linux,\n");
    WindowConfig config;
    config.config_dir = dir_;
    reopen(config);
    char* mapping = SDL_GameControllerMappingForGUID(id);
    ASSERT_NE(mapping, nullptr);
    EXPECT_NE(std::string(mapping).find("Homemade Pad"), std::string::npos) << mapping;
    SDL_free(mapping);
}

// A gamecontrollerdb.txt that is no plain, small file (a pipe without a
// writer, a gigabyte) is skipped with one line, and the window opens.
TEST_F(WindowBackend, PadMappingsThatAreNoFileAreSkipped) {
    const std::string path = dir_ + "/gamecontrollerdb.txt";
    const struct {
        const char* kind;
        const char* problem;
    } cases[] = {{"pipe", "not a plain file"}, {"gigabyte", "larger than"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::remove(path.c_str());
        if (std::string(c.kind) == "pipe") {
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        } else {
            write_file(path, "");
            ASSERT_EQ(truncate(path.c_str(), off_t{1} << 30), 0);
        }
        WindowConfig config;
        config.config_dir = dir_;
        testing::internal::CaptureStderr();
        reopen(config);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("glimby-pixel: " + path + ": " + c.problem), std::string::npos) << said;
        EXPECT_EQ(said.find(path), said.rfind(path)) << "one line: " << said;
    }
}

// The cursor hides after two seconds without motion and comes back on
// motion.
TEST_F(WindowBackend, IdleCursorHides) {
    ASSERT_TRUE(window_may_run(desktop_window()));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    later_ms(1990);
    ASSERT_TRUE(window_may_run(desktop_window()));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    later_ms(20);
    ASSERT_TRUE(window_may_run(desktop_window()));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 10;
    event.motion.y = 10;
    SDL_PushEvent(&event);
    ASSERT_TRUE(window_may_run(desktop_window()));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(WindowBackend, ClosingTheWindowEndsTheRun) {
    // What a window manager sends when the player closes the window.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window(), &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display* x = info.info.x11.display;
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = info.info.x11.window;
    close.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    ASSERT_NE(XSendEvent(x, info.info.x11.window, False, NoEventMask, &close), 0);
    XFlush(x);
    EXPECT_TRUE(eventually([] { return !window_may_run(desktop_window()); }));
}

// The window drawn by the processor: what it puts in the window's surface
// after each change of size, layout and fullscreen.
class WindowSurface : public WindowBackend {
protected:
    void SetUp() override {
        setenv("GLIMBY_RENDERER", "software", 1);
        WindowBackend::SetUp();
        WindowConfig config;
        config.scale = 2;
        reopen(config);
    }
    void TearDown() override {
        WindowBackend::TearDown();
        unsetenv("GLIMBY_RENDERER");
    }
};

// Every picture pixel its own colour, so that any pixel out of place shows.
struct Colour {
    uint8_t r, g, b;
};
Colour top_colour(int x, int y) {
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(16 + x / 256)};
}
Colour bottom_colour(int x, int y) {
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(200 + x / 256)};
}

// The first pixel of the surface that is not the screens at their whole
// scale where the layout puts them, black around; "" when all are right.
std::string wrong_pixel(SDL_Surface* s, Layout layout) {
    const Placement at = place_screens(layout, s->w, s->h);
    const int k_top = at.top.w / top_width, k_bottom = at.bottom.w / bottom_width;
    for (int y = 0; y < s->h; y++) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; x++) {
            // Black around the screens, with a dim line right round each.
            const auto around = [x, y](const Rect& r) {
                return x >= r.x - 1 && x <= r.x + r.w && y >= r.y - 1 && y <= r.y + r.h;
            };
            Colour want = around(at.top) || around(at.bottom) ? Colour{48, 48, 56} : Colour{0, 0, 0};
            if (x >= at.top.x && x < at.top.x + at.top.w && y >= at.top.y && y < at.top.y + at.top.h) {
                want = top_colour((x - at.top.x) / k_top, (y - at.top.y) / k_top);
            } else if (x >= at.bottom.x && x < at.bottom.x + at.bottom.w && y >= at.bottom.y &&
                       y < at.bottom.y + at.bottom.h) {
                want = bottom_colour((x - at.bottom.x) / k_bottom, (y - at.bottom.y) / k_bottom);
            }
            Colour got{};
            SDL_GetRGB(row[x], s->format, &got.r, &got.g, &got.b);
            if (got.r != want.r || got.g != want.g || got.b != want.b) {
                return std::to_string(x) + "," + std::to_string(y) + " of " + std::to_string(s->w) + "x" +
                       std::to_string(s->h);
            }
        }
    }
    return "";
}

TEST_F(WindowSurface, FollowsSizeLayoutAndFullscreen) {
    SDL_Window* w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SDL_GetRenderer(w), nullptr) << "no renderer on the software path";
    // The top framebuffer goes column by column from the bottom row, in BGR.
    std::vector<uint8_t> top(top_buffer_size), bottom(bottom_width * bottom_height * 3);
    for (int x = 0; x < top_width; x++) {
        for (int y = 0; y < top_height; y++) {
            const Colour c = top_colour(x, y);
            uint8_t* p = &top[(static_cast<size_t>(x) * top_height + (top_height - 1 - y)) * 3];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
    for (int y = 0; y < bottom_height; y++) {
        for (int x = 0; x < bottom_width; x++) {
            const Colour c = bottom_colour(x, y);
            uint8_t* p = &bottom[(static_cast<size_t>(y) * bottom_width + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    const auto key = [](SDL_Keycode code) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = code;
        SDL_PushEvent(&event);
    };
    // Events handled until the surface has the size, and the frame shown.
    const auto settle = [&](int width, int height) {
        eventually([&] {
            window_may_run(desktop_window());
            const SDL_Surface* s = SDL_GetWindowSurface(w);
            return s != nullptr && s->w == width && s->h == height;
        });
        backend_->show(top.data(), bottom.data());
        return SDL_GetWindowSurface(w);
    };

    backend_->show(top.data(), bottom.data());
    SDL_Surface* s = settle(800, 960);
    ASSERT_EQ(s->w, 800);
    EXPECT_EQ(wrong_pixel(s, Layout::Stacked), "") << "stacked at 2";

    SDL_SetWindowSize(w, 1000, 1000);
    s = settle(1000, 1000);
    ASSERT_EQ(s->w, 1000);
    EXPECT_EQ(wrong_pixel(s, Layout::Stacked), "") << "resized: scale 2, centred";

    // Side by side at scale 2 does not fit on the 1280 x 1024 display.
    key(SDLK_F10);
    s = settle(720, 240);
    ASSERT_EQ(s->w, 720);
    EXPECT_EQ(wrong_pixel(s, Layout::Side), "") << "side at 1";
    key(SDLK_F10);
    s = settle(1120, 480);
    ASSERT_EQ(s->w, 1120);
    EXPECT_EQ(wrong_pixel(s, Layout::Large), "") << "large at 1";

    key(SDLK_F11);
    s = settle(1280, 1024);
    ASSERT_EQ(s->w, 1280);
    EXPECT_EQ(wrong_pixel(s, Layout::Large), "") << "large, fullscreen";

    // A changed bottom image is drawn though the top one stays.
    for (uint8_t& byte : bottom) byte = static_cast<uint8_t>(byte ^ 0xFF);
    backend_->show(top.data(), bottom.data());
    const Placement at = place_screens(Layout::Large, 1280, 1024);
    Colour got{};
    SDL_GetRGB(static_cast<const uint32_t*>(s->pixels)[at.bottom.y * s->pitch / 4 + at.bottom.x], s->format, &got.r,
               &got.g, &got.b);
    EXPECT_EQ(got.r, 255);
    EXPECT_EQ(got.g, 255);
    EXPECT_EQ(got.b, 255 - 200);

    // Alt with either Enter key does what F11 does, whatever the bindings:
    // out of fullscreen, as big as before, and back.
    const auto alt_key = [](SDL_Keycode code) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = code;
        event.key.keysym.mod = KMOD_LALT;
        SDL_PushEvent(&event);
    };
    alt_key(SDLK_RETURN);
    s = settle(1120, 480);
    EXPECT_EQ(s->w, 1120) << "Alt+Return leaves fullscreen";
    alt_key(SDLK_KP_ENTER);
    s = settle(1280, 1024);
    EXPECT_EQ(s->w, 1280) << "Alt+Keypad Enter goes back";
    EXPECT_FALSE(leaving_asked(desktop_window())) << "and neither is START";
}

// The help asked for before the first frame holds the frames: it shows on
// black all the same, in its grey border, as the controls page does.
TEST_F(WindowSurface, HelpShowsBeforeTheFirstFrame) {
    tap(SDLK_F1);
    handle_pending_events(desktop_window());
    SDL_Surface* s = SDL_GetWindowSurface(window());
    ASSERT_NE(s, nullptr);
    int border = 0;
    for (int y = 0; y < s->h; y++) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; x++) {
            Colour c{};
            SDL_GetRGB(row[x], s->format, &c.r, &c.g, &c.b);
            border += c.r == 96 && c.g == 96 && c.b == 112;
        }
    }
    EXPECT_GT(border, 0) << "no help on the window";
}

}  // namespace
