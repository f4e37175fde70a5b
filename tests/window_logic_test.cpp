// The desktop window's arithmetic and tables, without a display: key and
// button mapping, screen placement and window-to-touch conversion, the
// stylus, the screenshot picture, the recording's clocks and
// the choice between drawing on the processor and SDL's renderer.
#include <SDL_keyboard.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "host/common/key_latch.h"
#include "host/common/recorder.h"
#include "host/common/replay.h"
#include "host/desktop/config.h"
#include "host/desktop/help_text.h"
#include "host/desktop/key_map.h"
#include "host/desktop/overlay.h"
#include "host/desktop/screenshot.h"
#include "host/desktop/video_driver.h"
#include "host/desktop/window_layout.h"
#include "platform/input.h"
#include "platform/port.h"

namespace {

using namespace host;
using namespace platform;

TEST(KeyMap, DefaultKeyboardKeys) {
    const Bindings defaults = default_bindings();
    const struct {
        SDL_Keycode keycode;
        uint32_t key;
    } cases[] = {
        {SDLK_a, KEY_A},
        {SDLK_SPACE, KEY_A},
        {SDLK_b, KEY_B},
        {SDLK_x, KEY_X},
        {SDLK_y, KEY_Y},
        {SDLK_l, KEY_L},
        {SDLK_r, KEY_R},
        {SDLK_q, KEY_ZL},
        {SDLK_e, KEY_ZR},
        {SDLK_UP, KEY_DUP},
        {SDLK_DOWN, KEY_DDOWN},
        {SDLK_LEFT, KEY_DLEFT},
        {SDLK_RIGHT, KEY_DRIGHT},
        {SDLK_RETURN, KEY_START},
        {SDLK_KP_ENTER, KEY_START},
        {SDLK_BACKSPACE, KEY_SELECT},
        // Escape pauses: a PC player's way to stop, which must not end the game.
        {SDLK_ESCAPE, 0},
        {SDLK_p, 0},
        // Window commands and other keys are no handheld keys.
        {SDLK_F1, 0},
        {SDLK_F10, 0},
        {SDLK_F11, 0},
        {SDLK_F12, 0},
        {SDLK_z, 0},
        {SDLK_LSHIFT, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keys_for_keycode(defaults, c.keycode), c.key) << SDL_GetKeyName(c.keycode);
    }
    const struct {
        SDL_Keycode keycode;
        Action action;
    } window_keys[] = {
        {SDLK_ESCAPE, Action::Pause},        {SDLK_p, Action::Pause},         {SDLK_F1, Action::Help},
        {SDLK_F10, Action::Layout},          {SDLK_F11, Action::Fullscreen},  {SDLK_F12, Action::Screenshot},
        {SDLK_PERIOD, Action::FrameAdvance}, {SDLK_TAB, Action::FastForward},
    };
    for (const auto& c : window_keys) {
        EXPECT_TRUE(key_does(defaults, c.keycode, c.action)) << SDL_GetKeyName(c.keycode);
        EXPECT_FALSE(key_does(defaults, SDLK_a, c.action));
    }
}

TEST(KeyMap, GamepadButtonsSitWhereTheHandheldHasThem) {
    const Bindings defaults = default_bindings();
    const struct {
        SDL_GameControllerButton button;
        uint32_t key;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_B, KEY_A},  // east
        {SDL_CONTROLLER_BUTTON_A, KEY_B},  // south
        {SDL_CONTROLLER_BUTTON_Y, KEY_X},  // north
        {SDL_CONTROLLER_BUTTON_X, KEY_Y},  // west
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KEY_L},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KEY_R},
        {SDL_CONTROLLER_BUTTON_START, KEY_START},
        {SDL_CONTROLLER_BUTTON_BACK, KEY_SELECT},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, KEY_DUP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KEY_DDOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, KEY_DLEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, KEY_DRIGHT},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keys_for_button(defaults, c.button), c.key) << SDL_GameControllerGetStringForButton(c.button);
    }
    EXPECT_TRUE(button_does(defaults, SDL_CONTROLLER_BUTTON_GUIDE, Action::Pause));
    EXPECT_FALSE(button_does(defaults, SDL_CONTROLLER_BUTTON_START, Action::Pause));
}

TEST(KeyMap, ActionNames) {
    for (int i = 0; i < action_count; i++) {
        const Action action = static_cast<Action>(i);
        Action back = Action::A;
        ASSERT_TRUE(action_for_name(action_name(action), &back)) << action_name(action);
        EXPECT_EQ(back, action);
    }
    Action found = Action::A;
    EXPECT_TRUE(action_for_name("start", &found));
    EXPECT_EQ(found, Action::Start);
    EXPECT_TRUE(action_for_name("Frame_Advance", &found));
    EXPECT_EQ(found, Action::FrameAdvance);
    EXPECT_FALSE(action_for_name("jump", &found));
    EXPECT_FALSE(action_for_name("", &found));
}

TEST(KeyMap, SticksAndTriggersPastTheThreshold) {
    const int past = axis_threshold + 1;
    const struct {
        PadAxes axes;
        uint32_t keys;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, 0},
        {{axis_threshold, -axis_threshold, 0, 0, axis_threshold, 0}, 0},  // at the threshold: at rest
        {{0, -past, 0, 0, 0, 0}, KEY_CPAD_UP},                            // SDL's y grows downward
        {{0, 32767, 0, 0, 0, 0}, KEY_CPAD_DOWN},
        {{-32768, 0, 0, 0, 0, 0}, KEY_CPAD_LEFT},
        {{past, -past, 0, 0, 0, 0}, KEY_CPAD_RIGHT | KEY_CPAD_UP},
        {{0, 0, 0, -past, 0, 0}, KEY_CSTICK_UP},
        {{0, 0, -past, past, 0, 0}, KEY_CSTICK_LEFT | KEY_CSTICK_DOWN},
        {{0, 0, past, 0, 0, 0}, KEY_CSTICK_RIGHT},
        {{0, 0, 0, 0, past, 0}, KEY_ZL},
        {{0, 0, 0, 0, 0, 32767}, KEY_ZR},
    };
    for (const auto& c : cases) {
        const PadAxes& a = c.axes;
        EXPECT_EQ(keys_for_axes(a), c.keys) << a.left_x << "," << a.left_y << " " << a.right_x << "," << a.right_y
                                            << " " << a.trigger_left << "," << a.trigger_right;
    }
}

// The help and the pause notice name the keys as bound, not as they were
// by default.
TEST(HelpText, ShowsTheControlsAsBound) {
    Bindings bindings = default_bindings();
    EXPECT_EQ(key_names(bindings, Action::Pause), "Escape, P");
    EXPECT_EQ(button_names(bindings, Action::Pause), "guide");
    EXPECT_EQ(key_names(bindings, Action::Start), "Return, Keypad Enter");
    bindings.keys[static_cast<int>(Action::A)] = {SDLK_k};
    bindings.keys[static_cast<int>(Action::Pause)] = {SDLK_PAUSE};
    bindings.buttons[static_cast<int>(Action::Pause)] = {};
    EXPECT_EQ(button_names(bindings, Action::Pause), "-");
    const std::vector<std::string> help = help_lines(bindings, "/home/player/.local/share/glimby-pixel", "/pics");
    const auto has_line = [&](const std::string& start, const std::string& rest) {
        for (const std::string& line : help) {
            if (line.rfind(start, 0) == 0 && line.find(rest) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(has_line("A ", "K")) << "A on K";
    EXPECT_FALSE(has_line("A ", "Space"));
    EXPECT_TRUE(has_line("START (ends the game)", "Return, Keypad Enter"));
    EXPECT_TRUE(has_line("Pause / resume", "Pause"));
    EXPECT_TRUE(has_line("Highscore:", "/home/player/.local/share/glimby-pixel"));
    EXPECT_TRUE(has_line("Screenshots:", "/pics"));
    const std::vector<std::string> paused = pause_lines(bindings);
    ASSERT_GE(paused.size(), 3u);
    EXPECT_EQ(paused[2], "Resume: Pause (pad: -)");
}

// The console's font on a dark panel: a 'T' of the font in white at the
// margin, the panel's border and background around it.
TEST(Overlay, TextPanel) {
    const Panel panel = text_panel({"T", "ab"});
    ASSERT_EQ(panel.w, 2 * 8 + 12);
    ASSERT_EQ(panel.h, 2 * 10 - 2 + 12);
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = &panel.rgba[(static_cast<size_t>(y) * panel.w + x) * 4];
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
               std::to_string(p[3]);
    };
    const uint8_t* t = platform::console_glyph('T');
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            EXPECT_EQ(pixel(6 + x, 6 + y), (t[y] & (0x80 >> x)) ? "255,255,255,255" : "16,16,24,224") << x << "," << y;
        }
    }
    EXPECT_EQ(pixel(0, 0), "96,96,112,255");
    EXPECT_EQ(pixel(panel.w - 1, panel.h - 1), "96,96,112,255");
    EXPECT_EQ(text_panel({}).w, 0);
    EXPECT_EQ(platform::console_glyph('\x01'), platform::console_glyph(' ')) << "outside the font: a blank";

    // Placed at a whole factor up to 2 with a margin of 8, or shrunk.
    const Rect centre = panel_rect(panel, 800, 960, PanelPlace::Centre);
    EXPECT_EQ(centre.w, 56);
    EXPECT_EQ(centre.x, (800 - 56) / 2);
    EXPECT_EQ(centre.y, (960 - 60) / 2);
    const Rect bottom = panel_rect(panel, 60, 960, PanelPlace::Bottom);
    EXPECT_EQ(bottom.w, 28) << "factor 1: 2 would not leave the margin";
    EXPECT_EQ(bottom.y, 960 - 8 - 30);
    const Rect squeezed = panel_rect(panel, 30, 100, PanelPlace::Centre);
    EXPECT_EQ(squeezed.w, 14);
}

TEST(KeyLatch, KeyboardHeldState) {
    KeyLatch keys;
    const Bindings defaults = default_bindings();
    const auto press = [&](SDL_Keycode code) { keys.press(code, keys_for_keycode(defaults, code)); };
    press(SDLK_a);
    press(SDLK_SPACE);
    press(SDLK_F1);
    EXPECT_EQ(keys.read(), KEY_A);
    keys.release(SDLK_SPACE);
    EXPECT_EQ(keys.read(), KEY_A) << "A is still down";
    keys.release(SDLK_a);
    EXPECT_EQ(keys.read(), 0u);

    // A tap between two frames is seen by one frame only.
    press(SDLK_RETURN);
    keys.release(SDLK_RETURN);
    EXPECT_EQ(keys.read(), KEY_START);
    EXPECT_EQ(keys.read(), 0u);

    press(SDLK_q);
    press(SDLK_UP);
    keys.release_all();
    EXPECT_EQ(keys.read(), 0u) << "focus lost releases everything";
}

struct PlacementCase {
    const char* what;
    Layout layout;
    int out_w, out_h;
    Rect top, bottom;
};

void expect_placement(const PlacementCase& c, const Placement& at) {
    const Rect got[] = {at.top, at.bottom};
    const Rect want[] = {c.top, c.bottom};
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(got[i].x, want[i].x) << c.what << (i ? " bottom" : " top");
        EXPECT_EQ(got[i].y, want[i].y) << c.what << (i ? " bottom" : " top");
        EXPECT_EQ(got[i].w, want[i].w) << c.what << (i ? " bottom" : " top");
        EXPECT_EQ(got[i].h, want[i].h) << c.what << (i ? " bottom" : " top");
    }
}

TEST(WindowLayout, ScreensPlacedAtWholeScalesCentredOnBlack) {
    const PlacementCase cases[] = {
        {"stacked at 1", Layout::Stacked, 400, 480, {0, 0, 400, 240}, {40, 240, 320, 240}},
        {"stacked at 2", Layout::Stacked, 800, 960, {0, 0, 800, 480}, {80, 480, 640, 480}},
        {"stacked, a little wider than 3", Layout::Stacked, 1280, 1440, {40, 0, 1200, 720}, {160, 720, 960, 720}},
        {"stacked fullscreen 1080p", Layout::Stacked, 1920, 1080, {560, 60, 800, 480}, {640, 540, 640, 480}},
        {"side at 1", Layout::Side, 720, 240, {0, 0, 400, 240}, {400, 0, 320, 240}},
        {"side fullscreen 1080p", Layout::Side, 1920, 1080, {240, 300, 800, 480}, {1040, 300, 640, 480}},
        {"large at 1", Layout::Large, 1120, 480, {0, 0, 800, 480}, {800, 120, 320, 240}},
        {"large fullscreen 1080p", Layout::Large, 1920, 1080, {400, 300, 800, 480}, {1200, 420, 320, 240}},
        {"stacked at half, below scale 1", Layout::Stacked, 200, 240, {0, 0, 200, 120}, {20, 120, 160, 120}},
        {"side squeezed", Layout::Side, 360, 400, {0, 140, 200, 120}, {200, 140, 160, 120}},
    };
    for (const PlacementCase& c : cases) {
        const Placement at = place_screens(c.layout, c.out_w, c.out_h);
        expect_placement(c, at);
    }
    const Placement none = place_screens(Layout::Stacked, 0, 0);
    EXPECT_EQ(none.bottom.w, 0);
}

// Fit fills the output at any scale: 1366 x 768 holds the stacked screens
// (400 x 480) at 768 / 480 = 1.6, 640 x 768, centred: x from 363. The side
// layout (720 x 240) on 1920 x 1080 at 1920 / 720 = 8/3: 1920 x 640 from
// y 220, the top screen 3200/3 = 1066.7 wide, rounded at both edges.
TEST(WindowLayout, FitFillsTheOutput) {
    const PlacementCase cases[] = {
        {"stacked on 1366x768", Layout::Stacked, 1366, 768, {363, 0, 640, 384}, {427, 384, 512, 384}},
        {"side on 1080p", Layout::Side, 1920, 1080, {0, 220, 1067, 640}, {1067, 220, 853, 640}},
        {"stacked at exactly 2", Layout::Stacked, 800, 960, {0, 0, 800, 480}, {80, 480, 640, 480}},
        {"large on 1080p, 12/7", Layout::Large, 1920, 1080, {0, 128, 1371, 823}, {1371, 334, 549, 411}},
    };
    for (const PlacementCase& c : cases) {
        const Placement at = place_screens(c.layout, c.out_w, c.out_h, Scaling::Fit);
        expect_placement(c, at);
    }
    const Rect area = layout_area(place_screens(Layout::Stacked, 1366, 768, Scaling::Fit));
    EXPECT_EQ(area.x, 363);
    EXPECT_EQ(area.y, 0);
    EXPECT_EQ(area.w, 640);
    EXPECT_EQ(area.h, 768);
}

TEST(WindowLayout, WindowPointToTouchPoint) {
    const struct {
        const char* what;
        Layout layout;
        int out_w, out_h;
        int x, y;  // the output pixel; its centre is the point
        bool touched;
        int px, py;
    } cases[] = {
        {"scale 1 corner", Layout::Stacked, 400, 480, 40, 240, true, 0, 0},
        {"scale 1 far corner", Layout::Stacked, 400, 480, 359, 479, true, 319, 239},
        {"scale 1 right of it", Layout::Stacked, 400, 480, 360, 300, false, 0, 0},
        {"scale 2 corner", Layout::Stacked, 800, 960, 80, 480, true, 0, 0},
        {"scale 2 far corner", Layout::Stacked, 800, 960, 719, 959, true, 319, 239},
        {"scale 2 middle", Layout::Stacked, 800, 960, 400, 700, true, 160, 110},
        {"scale 2 left surround", Layout::Stacked, 800, 960, 79, 600, false, 0, 0},
        {"scale 2 on the top screen", Layout::Stacked, 800, 960, 400, 479, false, 0, 0},
        {"scale 3 second pixel", Layout::Stacked, 1280, 1440, 163, 723, true, 1, 1},
        {"scale 3 far corner", Layout::Stacked, 1280, 1440, 1119, 1439, true, 319, 239},
        {"letterboxed corner", Layout::Stacked, 1920, 1080, 640, 540, true, 0, 0},
        {"letterboxed far corner", Layout::Stacked, 1920, 1080, 1279, 1019, true, 319, 239},
        {"letterboxed in the band below", Layout::Stacked, 1920, 1080, 1000, 1020, false, 0, 0},
        {"letterboxed beside", Layout::Stacked, 1920, 1080, 639, 600, false, 0, 0},
        {"side letterboxed", Layout::Side, 1920, 1080, 1360, 540, true, 160, 120},
        {"large: bottom at 1 beside the top at 2", Layout::Large, 1120, 480, 1119, 359, true, 319, 239},
        {"large: above the bottom screen", Layout::Large, 1120, 480, 900, 119, false, 0, 0},
        {"half scale far corner", Layout::Stacked, 200, 240, 179, 239, true, 319, 239},
        {"half scale", Layout::Stacked, 200, 240, 100, 180, true, 161, 121},
    };
    for (const auto& c : cases) {
        const Placement at = place_screens(c.layout, c.out_w, c.out_h);
        uint16_t px = 0, py = 0;
        ASSERT_EQ(touch_point(at.bottom, c.x + 0.5, c.y + 0.5, &px, &py), c.touched) << c.what;
        if (c.touched) {
            EXPECT_EQ(px, c.px) << c.what;
            EXPECT_EQ(py, c.py) << c.what;
        }
    }
}

TEST(WindowLayout, FirstWindowScaleFitsTheDesktop) {
    const struct {
        Layout layout;
        int wanted, avail_w, avail_h, scale;
    } cases[] = {
        {Layout::Stacked, 2, 1920, 1050, 2}, {Layout::Stacked, 4, 1920, 1050, 2}, {Layout::Side, 4, 1920, 1050, 2},
        {Layout::Large, 2, 1920, 1050, 1},   {Layout::Large, 2, 2560, 1400, 2},   {Layout::Stacked, 3, 100, 100, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fitting_scale(c.layout, c.wanted, c.avail_w, c.avail_h), c.scale)
            << c.wanted << " in " << c.avail_w << "x" << c.avail_h;
    }
    EXPECT_EQ(next_layout(Layout::Stacked), Layout::Side);
    EXPECT_EQ(next_layout(Layout::Side), Layout::Large);
    EXPECT_EQ(next_layout(Layout::Large), Layout::Stacked);
}

TEST(WindowLayout, Stylus) {
    const Rect bottom = place_screens(Layout::Stacked, 800, 960).bottom;  // 80, 480, 640 x 480
    Stylus stylus;
    uint16_t px = 9, py = 9;

    stylus.press(bottom, 400, 300);  // on the top screen
    stylus.move(bottom, 400.5, 700.5);
    EXPECT_FALSE(stylus.read(&px, &py)) << "a press off the bottom screen does not become a touch";
    EXPECT_EQ(px, 0);
    stylus.release();

    stylus.press(bottom, 80.5, 480.5);
    ASSERT_TRUE(stylus.read(&px, &py));
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    stylus.move(bottom, 400.5, 700.5);
    ASSERT_TRUE(stylus.read(&px, &py)) << "dragging follows the pointer";
    EXPECT_EQ(px, 160);
    EXPECT_EQ(py, 110);
    stylus.move(bottom, 40, 700);
    EXPECT_FALSE(stylus.read(&px, &py)) << "leaving the screen lifts the stylus";
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    stylus.move(bottom, 700.5, 900.5);
    ASSERT_TRUE(stylus.read(&px, &py)) << "coming back puts it down";
    EXPECT_EQ(px, 310);
    EXPECT_EQ(py, 210);
    stylus.release();
    EXPECT_FALSE(stylus.read(&px, &py));

    // A click between two frames still touches for one frame.
    stylus.press(bottom, 100.5, 500.5);
    stylus.release();
    ASSERT_TRUE(stylus.read(&px, &py));
    EXPECT_EQ(px, 10);
    EXPECT_EQ(py, 10);
    EXPECT_FALSE(stylus.read(&px, &py));

    // Focus lost takes the pending click too.
    stylus.press(bottom, 100.5, 500.5);
    stylus.lift();
    EXPECT_FALSE(stylus.read(&px, &py));
    stylus.move(bottom, 400.5, 700.5);
    EXPECT_FALSE(stylus.read(&px, &py)) << "after a lift only a new press touches";
}

TEST(Screenshot, BothScreensAsTheLayoutPlacesThem) {
    static uint8_t top[400 * 240 * 3];
    static uint8_t bottom[320 * 240 * 3];
    for (int i = 0; i < 400 * 240; i++) {
        top[i * 3] = static_cast<uint8_t>(i % 400);      // column
        top[i * 3 + 1] = static_cast<uint8_t>(i / 400);  // row
        top[i * 3 + 2] = 1;
    }
    for (int i = 0; i < 320 * 240; i++) {
        bottom[i * 3] = static_cast<uint8_t>(i % 320);
        bottom[i * 3 + 1] = static_cast<uint8_t>(i / 320);
        bottom[i * 3 + 2] = 2;
    }
    const auto pixel = [](const std::vector<uint8_t>& image, const Size& size, int x, int y) {
        const uint8_t* p = &image[(static_cast<size_t>(y) * size.w + x) * 3];
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    };

    Size size{};
    std::vector<uint8_t> image = compose_screens(Layout::Stacked, top, bottom, &size);
    ASSERT_EQ(size.w, 400);
    ASSERT_EQ(size.h, 480);
    EXPECT_EQ(pixel(image, size, 0, 0), "0,0,1");
    EXPECT_EQ(pixel(image, size, 399, 239), "143,239,1");  // column 399 as a byte
    EXPECT_EQ(pixel(image, size, 40, 240), "0,0,2");
    EXPECT_EQ(pixel(image, size, 359, 479), "63,239,2");
    EXPECT_EQ(pixel(image, size, 39, 240), "0,0,0") << "black surround";
    EXPECT_EQ(pixel(image, size, 360, 479), "0,0,0");

    image = compose_screens(Layout::Large, top, bottom, &size);
    ASSERT_EQ(size.w, 1120);
    ASSERT_EQ(size.h, 480);
    EXPECT_EQ(pixel(image, size, 1, 1), "0,0,1") << "the top screen doubled";
    EXPECT_EQ(pixel(image, size, 2, 5), "1,2,1");
    EXPECT_EQ(pixel(image, size, 800, 120), "0,0,2");
    EXPECT_EQ(pixel(image, size, 800, 119), "0,0,0");

    image = compose_screens(Layout::Side, top, bottom, &size);
    ASSERT_EQ(size.w, 720);
    ASSERT_EQ(size.h, 240);
    EXPECT_EQ(pixel(image, size, 400, 0), "0,0,2");
}

TEST(Screenshot, TimeStampedName) {
    setenv("TZ", "UTC", 1);
    tzset();
    const timespec when = {1798020907, 42000000};  // 2026-12-23 10:15:07.042 UTC
    EXPECT_EQ(screenshot_path("/pics", when), "/pics/glimby-pixel-20261223-101507-042.png");
}

TEST(Screenshot, PicturesFolderInUserDirs) {
    const struct {
        const char* text;
        const char* folder;
    } cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/player/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/photos/\"\n", "/srv/photos"},
        {"  XDG_PICTURES_DIR=\"$HOME/Pics\"", "/home/player/Pics"},  // no final line feed
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", ""},                       // turned off
        {"XDG_PICTURES_DIR=\"$HOMEWORK\"\n", ""},                    // not $HOME
        {"XDG_PICTURES_DIR=\"relative\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/Unclosed\n", ""},
        {"#XDG_PICTURES_DIR=\"$HOME/Commented\"\n", ""},
        {"XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_PICTURES_DIR=\"$HOME/New\"\n", "/home/player/New"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pictures_in_user_dirs(c.text, "/home/player"), c.folder) << c.text;
    }
}

// The environment, then user-dirs.dirs, then ~/Pictures, then the data
// directory; each only when it is a directory.
TEST(Screenshot, DirectoryFoundAsDesktopProgramsFindIt) {
    char dir[] = "/tmp/glimby-shot-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string home = dir;
    mkdir((home + "/.config").c_str(), 0755);
    mkdir((home + "/Bilder").c_str(), 0755);
    mkdir((home + "/env").c_str(), 0755);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", dir, 1);

    setenv("XDG_PICTURES_DIR", (home + "/env").c_str(), 1);
    EXPECT_EQ(screenshot_directory(pictures_named_in_user_dirs()), home + "/env");
    setenv("XDG_PICTURES_DIR", "/no/such/dir", 1);
    EXPECT_EQ(screenshot_directory(pictures_named_in_user_dirs()), home + "/.local/share/glimby-pixel")
        << "nothing else there";
    unsetenv("XDG_PICTURES_DIR");
    mkdir((home + "/Pictures").c_str(), 0755);
    EXPECT_EQ(screenshot_directory(pictures_named_in_user_dirs()), home + "/Pictures");
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(screenshot_directory(pictures_named_in_user_dirs()), home + "/Bilder");
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Gone\"\n";
    EXPECT_EQ(screenshot_directory(pictures_named_in_user_dirs()), home + "/Pictures") << "a folder that is not there";
    setenv("XDG_CONFIG_HOME", (home + "/env").c_str(), 1);
    std::ofstream(home + "/env/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(screenshot_directory(pictures_named_in_user_dirs()), home + "/Bilder") << "under XDG_CONFIG_HOME";
    unsetenv("XDG_CONFIG_HOME");
    std::system(("rm -rf " + home).c_str());
}

// A live recording keeps the clock only of the frames that read it, so runs
// of the same input merge even though the live clock moves every frame.
TEST(Recording, KeepsTheClocksThatWereReadAndMergesTheRest) {
    char path[] = "/tmp/glimby-recording-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const HeldInput nothing{0, false, 0, 0};
    const HeldInput a{KEY_A, false, 0, 0};
    const struct {
        HeldInput held;
        uint64_t clock;
        bool read;
    } frames[] = {
        {nothing, 0, false}, {nothing, 16, false}, {nothing, 33, true}, {nothing, 50, false},
        {a, 66, false},      {a, 83, true},        {a, 100, true},      {nothing, 116, false},
    };
    {
        Recorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.open(path, &error)) << error;
        for (const auto& f : frames) {
            recorder.frame(f.held, f.clock);
            if (f.read) {
                recorder.clock_used();
            }
        }
        ASSERT_TRUE(recorder.close());
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "# glimby-pixel recording: one frame a line\n"
              "clock=33 *4\n"
              "A clock=83 *2\n"
              "A clock=100\n"
              "clock=116\n");

    ReplayReader replay;
    std::string error;
    ASSERT_TRUE(replay.open(path, &error)) << error;
    for (const auto& f : frames) {
        HeldInput held{};
        uint64_t clock = 0;
        ASSERT_TRUE(replay.next(&held, &clock));
        EXPECT_EQ(held.keys, f.held.keys);
        if (f.read) {
            EXPECT_EQ(clock, f.clock);
        }
    }
    EXPECT_TRUE(replay.exhausted());
    std::remove(path);
}

// Renderer strings as Mesa, SDL and GPU drivers give them.
TEST(RendererChoice, SoftwareRasterisersAreRecognised) {
    const struct {
        const char* name;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa OffScreen swrast", true},
        {"Software Rasterizer", true},
        {"software", true},
        {"LLVMPIPE", true},
        {"opengl", false},
        {"opengles2", false},
        {"AMD Radeon Graphics (radeonsi, renoir, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names_software_renderer(c.name), c.software) << (c.name ? c.name : "null");
    }
}

TEST(RendererChoice, FromTheEnvironment) {
    const struct {
        const char* value;
        bool good;
        RendererChoice choice;
    } cases[] = {
        {nullptr, true, RendererChoice::Automatic},      {"", true, RendererChoice::Automatic},
        {"software", true, RendererChoice::Software},    {"accelerated", true, RendererChoice::Accelerated},
        {"Software", false, RendererChoice::Automatic},  {"gpu", false, RendererChoice::Automatic},
        {"software ", false, RendererChoice::Automatic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        RendererChoice choice = RendererChoice::Automatic;
        std::string error;
        EXPECT_EQ(renderer_choice(c.value, &choice, &error), c.good);
        if (c.good) {
            EXPECT_EQ(choice, c.choice);
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find("GLIMBY_RENDERER"), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
}

}  // namespace
