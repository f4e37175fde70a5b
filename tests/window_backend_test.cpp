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
#include "host/desktop/window_layout.h"
#include "platform/input.h"
#include "platform/screens.h"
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
        std::string error;
        driver_ = sdl_driver_start(Options{}, &error);
        ASSERT_NE(driver_, nullptr) << error;
    }

    void TearDown() override {
        if (driver_ != nullptr) driver_->stop();
        session_reset();
        xvfb_.reset();
        std::system(("rm -rf " + dir_).c_str());
    }

    HeldInput read() {
        HeldInput held{};
        driver_->read_input(&held);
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
    const Driver* driver_ = nullptr;
};

TEST_F(WindowBackend, GamepadPluggedInAndOut) {
    const int index =
        SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    ASSERT_TRUE(driver_->running());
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
    ASSERT_TRUE(driver_->running());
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
    SDL_Window* w = window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(driver_->running());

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
    EXPECT_TRUE(driver_->running());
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
    driver_->running();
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
        running = driver_->running();
        if (running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(running);
}

// The window drawn by the processor: what it puts in the window's surface
// after each change of size, layout and fullscreen.
class WindowSurface : public WindowBackend {
protected:
    void SetUp() override {
        setenv("GLIMBY_RENDERER", "software", 1);
        WindowBackend::SetUp();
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
            Colour want{0, 0, 0};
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
        SDL_Surface* s = nullptr;
        for (int i = 0; i < 200; i++) {
            driver_->running();
            s = SDL_GetWindowSurface(w);
            if (s != nullptr && s->w == width && s->h == height) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        driver_->show(top.data(), bottom.data());
        return SDL_GetWindowSurface(w);
    };

    driver_->show(top.data(), bottom.data());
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
    driver_->show(top.data(), bottom.data());
    const Placement at = place_screens(Layout::Large, 1280, 1024);
    Colour got{};
    SDL_GetRGB(static_cast<const uint32_t*>(s->pixels)[at.bottom.y * s->pitch / 4 + at.bottom.x], s->format, &got.r,
               &got.g, &got.b);
    EXPECT_EQ(got.r, 255);
    EXPECT_EQ(got.g, 255);
    EXPECT_EQ(got.b, 255 - 200);
}

}  // namespace
