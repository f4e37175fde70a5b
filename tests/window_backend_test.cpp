// The window backend inside this process, on a private Xvfb: gamepads
// plugged in and out (SDL's virtual joysticks stand in for real ones), focus
// loss releasing what is held, the hold while the window is hidden, and the
// window manager closing the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "host/desktop/backend_sdl.h"
#include "platform/input.h"
#include "host/common/session.h"
#include "tests/window_support.h"
// Last: Xlib's macros (None, Bool) would clash with the test framework's names.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

// The X and SDL libraries keep memory to the end of the process, which
// LeakSanitizer would report; it is not the game's.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using namespace window_test;
using namespace host;
using namespace platform;

class WindowBackend : public ::testing::Test {
protected:
    void SetUp() override {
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
        std::string error;
        backend_ = open_window(config, &error);
        ASSERT_NE(backend_, nullptr) << error;
    }

    void TearDown() override {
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
    const int index =
        SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    ASSERT_TRUE(backend_->running());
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
    ASSERT_TRUE(backend_->running());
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
    ASSERT_TRUE(backend_->running());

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
    EXPECT_TRUE(backend_->running());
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
    backend_->running();
    EXPECT_TRUE(stopped) << "running() returned while the window was hidden";
    stop.join();
    EXPECT_EQ(stop_signal(), SIGTERM);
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
    bool running = true;
    for (int i = 0; i < 200 && running; i++) {
        running = backend_->running();
        if (running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(running);
}

}  // namespace
