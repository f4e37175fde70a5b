// The desktop window's arithmetic and tables, without a display: key and
// button mapping, screen placement and window-to-touch conversion, the
// stylus, the screenshot picture, the recording's clocks and
// the choice between drawing on the processor and SDL's renderer.
#include <SDL_keyboard.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "host/common/input/key_latch.h"
#include "host/common/replay/recorder.h"
#include "host/common/replay/replay.h"
#include "host/common/input/question.h"
#include "host/desktop/config.h"
#include "host/desktop/config_edit.h"
#include "host/desktop/controls_page.h"
#include "host/desktop/help_text.h"
#include "host/desktop/key_map.h"
#include "host/desktop/overlay.h"
#include "host/desktop/pacing.h"
#include "host/common/input/pad_pointer.h"
#include "host/desktop/screenshot.h"
#include "host/desktop/video_driver.h"
#include "host/desktop/window_layout.h"
#include "platform/input.h"
#include "platform/port.h"

namespace {

using namespace host;
using namespace platform;

// Two tables cover the two meanings a key can have. The first gives the handheld bits, 0 for a key
// the game must not see; the second gives the window action. Escape and P stand in both: 0 in the
// first and Pause in the second, so pausing cannot leak into the game as a button press.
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
    // Several keys may share one bit, as A and Space do for KEY_A, so the lookup runs from keycode
    // to mask and is compared as a whole mask: an extra bit fails the row as well as a lacking
    // one.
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
        // The counter-check: A is bound to no window action, so a key_does that said yes to
        // everything would pass the line above and fail here.
        EXPECT_FALSE(key_does(defaults, SDLK_a, c.action));
    }
}

// The match goes by position and not by letter. SDL names the face buttons with A at the bottom,
// the handheld has its A on the right, so SDL's B gives KEY_A and SDL's A gives KEY_B, and X and Y
// swap likewise. Pairing equal letters would put all four in the wrong place.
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
    // Guide gives no handheld bits here and is found as the Pause button below; the left stick's
    // click gives none either.
    for (const auto& c : cases) {
        EXPECT_EQ(keys_for_button(defaults, c.button), c.key) << SDL_GameControllerGetStringForButton(c.button);
    }
    EXPECT_TRUE(button_does(defaults, SDL_CONTROLLER_BUTTON_GUIDE, Action::Pause));
    // START must reach the game as KEY_START, so it may not count as a pause button too.
    EXPECT_FALSE(button_does(defaults, SDL_CONTROLLER_BUTTON_START, Action::Pause));
}

TEST(KeyMap, ActionNames) {
    // Name and action must convert both ways for the whole enum, since a player's file is read and
    // written by these names. The result starts as Action::A, so for the other actions a lookup
    // that returns true without storing its answer is caught.
    for (int i = 0; i < action_count; i++) {
        const Action action = static_cast<Action>(i);
        Action back = Action::A;
        ASSERT_TRUE(action_for_name(action_name(action), &back)) << action_name(action);
        EXPECT_EQ(back, action);
    }
    Action found = Action::A;
    // Lookup ignores case: the lower-case "start" and the mixed "Frame_Advance" both match. An
    // unknown or empty name returns false and is no default action.
    EXPECT_TRUE(action_for_name("start", &found));
    EXPECT_EQ(found, Action::Start);
    EXPECT_TRUE(action_for_name("Frame_Advance", &found));
    EXPECT_EQ(found, Action::FrameAdvance);
    EXPECT_FALSE(action_for_name("jump", &found));
    EXPECT_FALSE(action_for_name("", &found));
}

TEST(KeyMap, SticksAndTriggersPastTheThreshold) {
    // The smallest deflection that counts. The comparison is strict: axis_threshold itself is
    // still rest, one more is a press, and the same holds on the negative side. A row lists left x
    // and y, right x and y, then the left and right trigger.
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
    // Axes are judged one by one and their bits joined, so a diagonal such as left x past and left
    // y at -past gives KEY_CPAD_RIGHT | KEY_CPAD_UP. The table also has the ends of the 16-bit
    // range, -32768 and 32767.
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
    // The viewer's keys from the action table, and the pause's as bound,
    // read as one text across the wrapped lines.
    std::string all;
    for (const std::string& line : help) {
        const bool goes_on = line.rfind("  ", 0) == 0;
        all += goes_on ? ' ' : '\n';
        all.append(line, goes_on ? 2 : 0);
    }
    EXPECT_NE(all.find("\nWhile watching: K Space play/pause  , . frame  [ ] 10 s  - = speed  Home End 0-9 or the "
                       "bar: seek; Pause play/pause too\n"),
              std::string::npos)
        << all;
    EXPECT_TRUE(has_line("Highscore:", "/home/player/.local/share/glimby-pixel"));
    EXPECT_TRUE(has_line("Screenshots:", "/pics"));
    const std::vector<std::string> paused = pause_lines(bindings);
    ASSERT_GE(paused.size(), 3u);
    EXPECT_EQ(paused[2], "Resume: Pause (pad: -)");
}

// The help in narrow windows, as players read it: no empty keys column
// left as "ZL, ZR: ; pad", no label ("Highscore:") at the foot of a page
// with what it names on the next, and the pad's buttons said to be named
// by place (the handheld's A is the pad's b).
TEST(HelpText, ReadsRightInNarrowWindows) {
    const Bindings bindings = default_bindings();
    const std::string data = "/home/player-with-a-long-name/.local/share/glimby-pixel";
    for (int w = 400; w <= 1200; w += 40) {
        for (int h = 240; h <= 560; h += 20) {
            const TextRoom room = text_room(w, h);
            const std::vector<std::string> help =
                help_lines(bindings, data, "/home/player/Pictures", "Frames on the game's own clock", room.columns);
            std::string all;
            for (const std::string& line : help) {
                EXPECT_EQ(line.find(": ;"), std::string::npos) << w << "x" << h << ": " << line;
                all += line + "\n";
            }
            EXPECT_NE(all.find(room.columns >= 62 ? "Pad (by place)" : "Pad buttons by place: a south, b east"),
                      std::string::npos)
                << all;
            EXPECT_NE(all.find("Alt+Return"), std::string::npos) << all;
            const int pages = page_count(help, room.rows);
            size_t seen = 0;
            for (int page = 0; page < pages; page++) {
                const std::vector<std::string> lines = text_page(help, room.rows, page, "more", "last");
                seen += lines.size() - 1;
                const std::string& last = lines[lines.size() - 2];
                const size_t end = last.find_last_not_of(' ');
                EXPECT_FALSE(page + 1 < pages && end != std::string::npos && last[end] == ':')
                    << w << "x" << h << " page " << page << " ends on " << last;
            }
            EXPECT_EQ(seen, help.size()) << w << "x" << h;
        }
    }
    const std::vector<std::string> narrow = help_lines(bindings, data, "", "", 40);
    EXPECT_NE(std::find(narrow.begin(), narrow.end(), "ZL, ZR: pad triggers too"), narrow.end());
    // A label that would end a page starts the next.
    EXPECT_EQ(text_page({"a", "Highscore:  ", "  /p", "c"}, 3, 0, "more", "last"),
              (std::vector<std::string>{"a", "more"}));
    EXPECT_EQ(text_page({"a", "Highscore:  ", "  /p", "c"}, 3, 1, "more", "last"),
              (std::vector<std::string>{"Highscore:  ", "  /p", "more"}));
}

// The controls page's prompt says what Escape does there: nothing changes.
TEST(ControlsPage, EscapeWhileWaitingChangesNothing) {
    Bindings bindings = default_bindings();
    ControlsPage page;
    controls_page_open(page, &bindings, "");
    controls_page_key(page, SDLK_RETURN);
    const auto foot = [&page] { return controls_page_lines(page, 120, 60).back(); };
    EXPECT_EQ(foot(), "Press a key or a pad button for A (Escape: no change)");
    controls_page_key(page, SDLK_ESCAPE);
    EXPECT_EQ(foot(), "Nothing changed");
    EXPECT_EQ(key_names(bindings, Action::A), "A, Space");
    EXPECT_TRUE(page.showing);
}

// The console's font on a dark panel: a 'T' of the font in white at the
// margin, the panel's border and background around it.
TEST(Overlay, TextPanel) {
    // The size follows from the longest line and the number of lines: "ab" is 2 x 8 = 16 wide plus
    // 6 of margin on both sides, 28. Two lines take 10 rows apiece less the 2 of spacing after the
    // last, plus 12, which is 30. The placements further down build on 28 x 30.
    const Panel panel = text_panel({"T", "ab"});
    ASSERT_EQ(panel.w, 2 * 8 + 12);
    ASSERT_EQ(panel.h, 2 * 10 - 2 + 12);
    // The panel is rows of four bytes, red, green, blue, alpha, without padding. The index is
    // widened to size_t before the multiplication.
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = &panel.rgba[(static_cast<size_t>(y) * panel.w + x) * 4];
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
               std::to_string(p[3]);
    };
    // A glyph is eight bytes, one a row from the top, with the leftmost pixel in the highest bit:
    // 0x80 >> x picks column x. The first letter starts at 6, 6, inside the margin.
    const uint8_t* t = platform::console_glyph('T');
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            // Set bits are opaque white. Clear bits keep the panel's background, whose alpha of
            // 224 lets a little of the screens through; the border below is opaque.
            EXPECT_EQ(pixel(6 + x, 6 + y), (t[y] & (0x80 >> x)) ? "255,255,255,255" : "16,16,24,224") << x << "," << y;
        }
    }
    EXPECT_EQ(pixel(0, 0), "96,96,112,255");
    EXPECT_EQ(pixel(panel.w - 1, panel.h - 1), "96,96,112,255");
    // No lines make no panel at all: the width is 0, not the 12 of two bare margins.
    EXPECT_EQ(text_panel({}).w, 0);
    EXPECT_EQ(platform::console_glyph('\x01'), platform::console_glyph(' ')) << "outside the font: a blank";

    // Placed at a whole factor up to 2 with a margin of 8, or shrunk.
    const Rect centre = panel_rect(panel, 800, 960, PanelPlace::Centre);
    // Factor 2 turns 28 x 30 into 56 x 60, which leaves far more than the margin in 800 x 960, so
    // the panel is doubled and stands at 372, 450.
    EXPECT_EQ(centre.w, 56);
    EXPECT_EQ(centre.x, (800 - 56) / 2);
    EXPECT_EQ(centre.y, (960 - 60) / 2);
    const Rect bottom = panel_rect(panel, 60, 960, PanelPlace::Bottom);
    // Doubled, it would need 56 + 2 x 8 = 72 of the 60 pixels; at factor 1 it needs 44. At the
    // bottom the margin is kept below it: 960 - 8 - 30 = 922.
    EXPECT_EQ(bottom.w, 28) << "factor 1: 2 would not leave the margin";
    EXPECT_EQ(bottom.y, 960 - 8 - 30);
    // Never below factor 1, which would drop rows and columns of the text:
    // too big a panel is cut by the output's edges.
    const Rect squeezed = panel_rect(panel, 30, 100, PanelPlace::Centre);
    // Even factor 1 wants 44 pixels with the margins and only 30 are there; the margin gives way
    // and the size stays 28 x 30.
    EXPECT_EQ(squeezed.w, 28);
    EXPECT_EQ(squeezed.h, 30);
}

// The latch remembers which keys are down and with what bits, and besides that what was tapped
// since the last read. Reading uses up the taps, so it belongs once in a frame: a second read in
// the same frame would miss them.
TEST(KeyLatch, KeyboardHeldState) {
    KeyLatch keys;
    const Bindings defaults = default_bindings();
    // The bits are handed over with the press; a release names just the keycode. F1 brings a mask
    // of 0 and so adds nothing to what is read.
    const auto press = [&](SDL_Keycode code) { keys.press(code, keys_for_keycode(defaults, code)); };
    press(SDLK_a);
    press(SDLK_SPACE);
    press(SDLK_F1);
    EXPECT_EQ(keys.read(), KEY_A);
    // A and Space both hold KEY_A. Clearing the bit on the first release would lift a button the
    // player still holds with the other key, so the bit goes when the last key that gives it goes.
    keys.release(SDLK_SPACE);
    EXPECT_EQ(keys.read(), KEY_A) << "A is still down";
    keys.release(SDLK_a);
    EXPECT_EQ(keys.read(), 0u);

    // A tap between two frames is seen by one frame only.
    press(SDLK_RETURN);
    keys.release(SDLK_RETURN);
    // The key is already up, yet the press has not been read, so it is still reported. The read
    // takes it away and the next one gives 0.
    EXPECT_EQ(keys.read(), KEY_START);
    EXPECT_EQ(keys.read(), 0u);

    press(SDLK_q);
    press(SDLK_UP);
    // Neither key was read before this, so both the held state and the unread taps have to be
    // dropped; clearing just the held keys would still give one frame of ZL and up.
    keys.release_all();
    EXPECT_EQ(keys.read(), 0u) << "focus lost releases everything";
}

// One row of a placement table, used for whole scales and for Fit. The rectangles are x, y, width,
// height in output pixels, and the text says which row failed.
struct PlacementCase {
    const char* what;
    Layout layout;
    int out_w, out_h;
    Rect top, bottom;
};

void expect_placement(const PlacementCase& c, const Placement& at) {
    const Rect got[] = {at.top, at.bottom};
    const Rect want[] = {c.top, c.bottom};
    // Index 0 is the top screen and 1 the bottom one. The fields are compared one by one with
    // EXPECT, so a wrong row shows all its differing numbers at once.
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(got[i].x, want[i].x) << c.what << (i ? " bottom" : " top");
        EXPECT_EQ(got[i].y, want[i].y) << c.what << (i ? " bottom" : " top");
        EXPECT_EQ(got[i].w, want[i].w) << c.what << (i ? " bottom" : " top");
        EXPECT_EQ(got[i].h, want[i].h) << c.what << (i ? " bottom" : " top");
    }
}

// The largest whole scale that fits both ways is taken and the rest split evenly. Stacked is 400 x
// 480 at scale 1; 1280 x 1440 holds it 3.2 by 3 times, so 3: 1200 wide from (1280 - 1200) / 2 =
// 40, and the bottom screen another 40 x 3 in, at 160. Large has the top at twice the bottom's
// scale, 1120 x 480 together. Where not even scale 1 fits, a fraction is used: side in 360 x 400
// gets 360 / 720 = 0.5.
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
    // An output without area must still give an answer, with a bottom screen of no width.
    const Placement none = place_screens(Layout::Stacked, 0, 0);
    EXPECT_EQ(none.bottom.w, 0);
}

// Fit fills the output at any scale: 1366 x 768 holds the stacked screens
// (400 x 480) at 768 / 480 = 1.6, 640 x 768, centred: x from 363. The side
// layout (720 x 240) on 1920 x 1080 at 1920 / 720 = 8/3: 1920 x 640 from
// y 220, the top screen 3200/3 = 1066.7 wide, rounded at both edges.
TEST(WindowLayout, FitFillsTheOutput) {
    // Edges are rounded, not widths, so the two screens meet without a gap or overlap: 1067 + 853
    // = 1920. Large at 12/7 starts at y 128; its bottom screen spans 128 + 205.7 to 128 + 617.1,
    // rounded 334 to 745, hence 411 high. At exactly 2 the result is that of whole scaling.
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
    // The area is the rectangle around both screens. The bottom one is narrower and lies within
    // the top one's width, so x and width are the top's and the height is 384 + 384.
    const Rect area = layout_area(place_screens(Layout::Stacked, 1366, 768, Scaling::Fit));
    EXPECT_EQ(area.x, 363);
    EXPECT_EQ(area.y, 0);
    EXPECT_EQ(area.w, 640);
    EXPECT_EQ(area.h, 768);
}

// Auto scaling: the largest whole scale where it uses at least 85% of the
// room in the direction that bounds it, else all the room. Stacked (400 x
// 480) on 1920 x 1080 fits 2.25 times: 2 uses 89%. On 1366 x 768 it fits
// 1.6 times: 1 would use 62% (and 18% of the screen's area). Side (720 x
// 240) on 1080p fits 8/3: 2 would use 75%.
TEST(WindowLayout, AutoTakesWholeScalesThatUseMostOfTheRoom) {
    // The last two rows stand on either side of the 85% limit. 941 x 1129 fits 1129 / 480 = 2.352
    // times and 2 is 85.03% of that, so 2 stays; 942 x 1131 fits 2.355 times and 2 is 84.9%, so
    // all the room is used. 340 x 408 is below scale 1, where there is no whole scale to take.
    const struct {
        Layout layout;
        int w, h;
        double scale;
    } cases[] = {
        {Layout::Stacked, 1920, 1080, 2.0},       {Layout::Stacked, 1366, 768, 1.6},
        {Layout::Stacked, 1280, 720, 1.5},        {Layout::Stacked, 1280, 1024, 2.0},
        {Layout::Side, 1920, 1080, 1920.0 / 720}, {Layout::Large, 1920, 1080, 1920.0 / 1120},
        {Layout::Stacked, 340, 408, 0.85},        {Layout::Stacked, 800, 960, 2.0},
        {Layout::Stacked, 941, 1129, 2.0},        {Layout::Stacked, 942, 1131, 942.0 / 400},
    };
    for (const auto& c : cases) {
        // Scales such as 1920 / 720 have no exact binary form, so the comparison allows the last
        // few bits to differ.
        EXPECT_DOUBLE_EQ(scale_in(c.layout, c.w, c.h, Scaling::Auto), c.scale) << c.w << "x" << c.h;
    }
    // The same output under the other two settings: Whole stays at 1, Fit gives the 1.6 that Auto
    // falls back to here.
    EXPECT_EQ(scale_in(Layout::Stacked, 1366, 768, Scaling::Whole), 1.0);
    EXPECT_DOUBLE_EQ(scale_in(Layout::Stacked, 1366, 768, Scaling::Fit), 1.6);
    const Placement at = place_screens(Layout::Stacked, 1366, 768, Scaling::Auto);
    EXPECT_EQ(at.top.w, 640) << "fullscreen on a laptop: 47% of the screen, not 18%";
    EXPECT_EQ(at.bottom.h, 384);
}

TEST(WindowLayout, WindowPointToTouchPoint) {
    // The point is moved by the bottom screen's corner and divided by its scale, rounding down.
    // Stacked at 2 has that screen at 80, 480, so pixel 400, 700 gives 320.5 / 2 = 160 and 220.5 /
    // 2 = 110. At half scale one output pixel covers two touch points: (100.5 - 20) x 2 = 161.
    // Right and lower edges are outside: at scale 1 pixel 359 is touch column 319 and 360 is a
    // miss.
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
        // The half moves the point to the pixel's centre. On a miss the coordinates are not looked
        // at, just the answer; a wrong answer ends the test, as the coordinates would mean nothing
        // then.
        ASSERT_EQ(touch_point(at.bottom, c.x + 0.5, c.y + 0.5, &px, &py), c.touched) << c.what;
        if (c.touched) {
            EXPECT_EQ(px, c.px) << c.what;
            EXPECT_EQ(py, c.py) << c.what;
        }
    }
}

// The wanted scale is an upper limit: the result is the largest whole one up to it that the free
// area holds, and at least 1. Stacked at 4 in 1920 x 1050 comes down to 2, since 1050 / 480 is
// 2.19; large at 2 comes down to 1, since 1920 / 1120 is 1.71. In 100 x 100 nothing fits and 1 is
// given all the same.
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
    // The layout key steps through the three in a ring, so pressing it three times leads back to
    // the start.
    EXPECT_EQ(next_layout(Layout::Stacked), Layout::Side);
    EXPECT_EQ(next_layout(Layout::Side), Layout::Large);
    EXPECT_EQ(next_layout(Layout::Large), Layout::Stacked);
}

// The stylus holds whether a press that began on the bottom screen is still going on, where the
// pointer is, and whether a press is still unread. The steps share one object and build on one
// another, so their order matters.
TEST(WindowLayout, Stylus) {
    const Rect bottom = place_screens(Layout::Stacked, 800, 960).bottom;  // 80, 480, 640 x 480
    Stylus stylus;
    // Values no untouched read may leave behind: the first read has to set them to 0, which shows
    // that a read without a touch writes its outputs too.
    uint16_t px = 9, py = 9;

    stylus.press(bottom, 400, 300);  // on the top screen
    // The pointer is now over the bottom screen with the button down, but the press began
    // elsewhere. Until the release such a drag stays without effect.
    stylus.move(bottom, 400.5, 700.5);
    EXPECT_FALSE(stylus.read(&px, &py)) << "a press off the bottom screen does not become a touch";
    EXPECT_EQ(px, 0);
    stylus.release();

    stylus.press(bottom, 80.5, 480.5);
    ASSERT_TRUE(stylus.read(&px, &py));
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    // 320.5 / 2 = 160 and 220.5 / 2 = 110, the same sum as in the table of touch points.
    stylus.move(bottom, 400.5, 700.5);
    ASSERT_TRUE(stylus.read(&px, &py)) << "dragging follows the pointer";
    EXPECT_EQ(px, 160);
    EXPECT_EQ(py, 110);
    // 40 is left of the screen's edge at 80. The press itself lives on while the touch is gone,
    // which is why the next move down needs no new press: (700.5 - 80) / 2 = 310, (900.5 - 480) /
    // 2 = 210.
    stylus.move(bottom, 40, 700);
    EXPECT_FALSE(stylus.read(&px, &py)) << "leaving the screen lifts the stylus";
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    stylus.move(bottom, 700.5, 900.5);
    ASSERT_TRUE(stylus.read(&px, &py)) << "coming back puts it down";
    EXPECT_EQ(px, 310);
    EXPECT_EQ(py, 210);
    // This press has been read before, so its release leaves nothing pending, unlike the quick
    // click that follows.
    stylus.release();
    EXPECT_FALSE(stylus.read(&px, &py));

    // A click between two frames still touches for one frame.
    stylus.press(bottom, 100.5, 500.5);
    stylus.release();
    // The unread press outlasts its release and gives its own point, 20.5 / 2 = 10 both ways, to
    // one read; the read after it finds nothing.
    ASSERT_TRUE(stylus.read(&px, &py));
    EXPECT_EQ(px, 10);
    EXPECT_EQ(py, 10);
    EXPECT_FALSE(stylus.read(&px, &py));

    // Focus lost takes the pending click too.
    stylus.press(bottom, 100.5, 500.5);
    // Lifting differs from releasing in two ways: the unread press is dropped, and the press
    // counts as over although no release came, so further moves of the held button do nothing.
    stylus.lift();
    EXPECT_FALSE(stylus.read(&px, &py));
    stylus.move(bottom, 400.5, 700.5);
    EXPECT_FALSE(stylus.read(&px, &py)) << "after a lift only a new press touches";
}

TEST(Screenshot, BothScreensAsTheLayoutPlacesThem) {
    // Static, since 288,000 and 230,400 bytes are a lot for a stack. Every pixel tells where it
    // came from: red is its column, green its row, blue 1 for the top screen and 2 for the bottom
    // one, so a single colour shows a shift, a swap or a wrong scale, and 0,0,0 is the surround.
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
    // The picture has three bytes a pixel and no row padding, so the index needs the width that
    // compose_screens stored. The sizes are asserted before any pixel is read for that reason.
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
    // The bottom screen's last column is 319, which is 63 as a byte; it lands at 40 + 319 = 359,
    // and the next pixel is surround again.
    EXPECT_EQ(pixel(image, size, 359, 479), "63,239,2");
    EXPECT_EQ(pixel(image, size, 39, 240), "0,0,0") << "black surround";
    EXPECT_EQ(pixel(image, size, 360, 479), "0,0,0");

    // The same Size and vector are used again, so the size must be stored anew by each call. Large
    // is the layout where the picture is not one to one: the top is doubled and the bottom is not.
    image = compose_screens(Layout::Large, top, bottom, &size);
    ASSERT_EQ(size.w, 1120);
    ASSERT_EQ(size.h, 480);
    EXPECT_EQ(pixel(image, size, 1, 1), "0,0,1") << "the top screen doubled";
    // Picture pixel 2, 5 halves to column 1, row 2 of the top screen. Different numbers for the
    // two directions also show that they are not swapped.
    EXPECT_EQ(pixel(image, size, 2, 5), "1,2,1");
    EXPECT_EQ(pixel(image, size, 800, 120), "0,0,2");
    EXPECT_EQ(pixel(image, size, 800, 119), "0,0,0");

    image = compose_screens(Layout::Side, top, bottom, &size);
    ASSERT_EQ(size.w, 720);
    ASSERT_EQ(size.h, 240);
    // The top screen ends at column 399, so the bottom one starts right at 400 with no seam
    // between them.
    EXPECT_EQ(pixel(image, size, 400, 0), "0,0,2");
}

TEST(Screenshot, TimeStampedName) {
    // The name is built from local time, so the zone is fixed to make the text the same on every
    // machine; tzset makes the C library take the new value. The 42,000,000 ns become three
    // digits, 042.
    setenv("TZ", "UTC", 1);
    tzset();
    const timespec when = {1798020907, 42000000};  // 2026-12-23 10:15:07.042 UTC
    EXPECT_EQ(screenshot_path("/pics", when), "/pics/glimby-pixel-20261223-101507-042.png");
}

// The text is parsed as given, with the home directory as an argument, so no file or variable
// matters here. A folder must be absolute or begin with $HOME as a whole path part, in closed
// quotes; a final slash is dropped and the last good entry wins. $HOME alone counts as no folder.
// An empty result tells the caller to look further.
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
    // A home of its own lets the test make the candidates one at a time. The steps change
    // variables and files that stay for the next step, so they cannot be put in another order.
    char dir[] = "/tmp/glimby-shot-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string home = dir;
    mkdir((home + "/.config").c_str(), 0755);
    mkdir((home + "/Bilder").c_str(), 0755);
    mkdir((home + "/env").c_str(), 0755);
    // With these unset the lookups fall to their places under HOME, which is set next to the new
    // directory; the values of whoever runs the test would otherwise decide.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", dir, 1);

    setenv("XDG_PICTURES_DIR", (home + "/env").c_str(), 1);
    EXPECT_EQ(screenshot_directory(pictures_named_in_user_dirs()), home + "/env");
    // The variable names a folder that is not there, no user-dirs file exists and Pictures has not
    // been made yet, so just the data directory is left. The test did not create it: the last
    // choice is given without having to exist beforehand.
    setenv("XDG_PICTURES_DIR", "/no/such/dir", 1);
    EXPECT_EQ(screenshot_directory(pictures_named_in_user_dirs()), home + "/.local/share/glimby-pixel")
        << "nothing else there";
    unsetenv("XDG_PICTURES_DIR");
    // Made only now, as an earlier Pictures would have been found in the step before.
    mkdir((home + "/Pictures").c_str(), 0755);
    EXPECT_EQ(screenshot_directory(pictures_named_in_user_dirs()), home + "/Pictures");
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the lookup reads it. Bilder now goes before the Pictures that still exists.
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(screenshot_directory(pictures_named_in_user_dirs()), home + "/Bilder");
    // Opening the file again empties it, so Gone replaces the old entry and does not follow it.
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Gone\"\n";
    EXPECT_EQ(screenshot_directory(pictures_named_in_user_dirs()), home + "/Pictures") << "a folder that is not there";
    // The file in .config still names Gone, which leads to Pictures. Getting Bilder therefore
    // proves that the file under XDG_CONFIG_HOME was read; $HOME inside it still means the home
    // directory, not that folder.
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
        host::Error error;
        ASSERT_TRUE(recorder.open(path, &error)) << error.message;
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
    host::Error error;
    ASSERT_TRUE(replay.open(path, &error)) << error.message;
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
    // Case does not matter, and the name may sit anywhere in the string. "LLVM" by itself must not
    // count: the AMD driver's string holds it too, though that is a real graphics card. An empty
    // or null name, where nothing is known, is not called software.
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
        host::Error error;
        EXPECT_EQ(renderer_choice(c.value, &choice, &error), c.good);
        if (c.good) {
            EXPECT_EQ(choice, c.choice);
            EXPECT_EQ(error.message, "");
        } else {
            EXPECT_NE(error.message.find("GLIMBY_RENDERER"), std::string::npos) << error.message;
            EXPECT_EQ(error.message.find('\n'), std::string::npos) << error.message;
        }
    }
}

// Vsync where the display runs within 1% of the game's 59.826 Hz: 60 Hz is
// 0.29% off, 59 Hz 1.38%; on the processor's drawing path there is no
// refresh to wait for. The reason goes into the help.
TEST(Pacing, VsyncWhereTheDisplayRunsWithinOnePercent) {
    // Auto needs three things: a display that can be waited for, a known rate (0 is unknown) and a
    // rate within 1%. On drops just the last one, so 75 Hz gets vsync, while an unknown rate or
    // drawing on the processor still leads to the game's own clock. 120 Hz is refused under Auto
    // although it is near twice the rate: a frame per refresh would double the game's speed.
    const struct {
        Vsync setting;
        int display_hz;
        bool can_wait;
        bool vsync;
        const char* reason;
    } cases[] = {
        {Vsync::Auto, 60, true, true,
         "Vsync, one frame per refresh: the display's 60 Hz is within 1% of the game's 59.83"},
        {Vsync::Auto, 59, true, false,
         "Frames on the game's own clock (59.83 a second): the display's 59 Hz is not within 1% of it"},
        {Vsync::Auto, 61, true, false,
         "Frames on the game's own clock (59.83 a second): the display's 61 Hz is not within 1% of it"},
        {Vsync::Auto, 75, true, false,
         "Frames on the game's own clock (59.83 a second): the display's 75 Hz is not within 1% of it"},
        {Vsync::Auto, 120, true, false,
         "Frames on the game's own clock (59.83 a second): the display's 120 Hz is not within 1% of it"},
        {Vsync::Auto, 0, true, false,
         "Frames on the game's own clock (59.83 a second): the display's refresh rate is not known"},
        {Vsync::Auto, 60, false, false,
         "Frames on the game's own clock (59.83 a second): drawing on the processor cannot wait for the display"},
        {Vsync::Off, 60, true, false, "Frames on the game's own clock (59.83 a second): vsync = off"},
        {Vsync::On, 75, true, true, "Vsync, one frame per refresh of the display's 75 Hz: vsync = on"},
        {Vsync::On, 0, true, false,
         "Frames on the game's own clock (59.83 a second): the display's refresh rate is not known"},
        {Vsync::On, 60, false, false,
         "Frames on the game's own clock (59.83 a second): drawing on the processor cannot wait for the display"},
    };
    for (const auto& c : cases) {
        // The reason is compared word for word, since the player reads it; it must name the
        // condition that decided, not just that vsync is off.
        const PacingChoice choice = choose_pacing(c.setting, c.display_hz, c.can_wait);
        EXPECT_EQ(choice.vsync, c.vsync) << c.display_hz;
        EXPECT_EQ(choice.reason, c.reason) << c.display_hz;
    }
}

// Fast-forward and slow motion pace at multiples of the handheld's rate:
// a frame every 16.713680 / 3 ms at 3x, 2 x 16.713680 ms at 0.5x; with
// vsync a little faster than the display (60 Hz x 1.005: 16.583747 ms).
TEST(Pacing, RatesOfTheSpeeds) {
    // The offset is the time from the start to the given frame, in whole nanoseconds. fast_rate
    // takes a multiple and slow_rate a percentage, so 50 means half speed and a frame twice as
    // long.
    EXPECT_EQ(frame_offset_ns(1, fast_rate(3)), 5571226);
    EXPECT_EQ(frame_offset_ns(1, slow_rate(50)), 33427361);
    EXPECT_EQ(frame_offset_ns(1, vsync_rate(60)), 16583747);
    // At the game's rate 16,756,991 frames last exactly 280,071 seconds, so three times as many at
    // 3x must end on the same second. Adding up a rounded frame length would miss it after this
    // many frames; the offset has to come from the frame count.
    EXPECT_EQ(frame_offset_ns(3 * 16756991ull, fast_rate(3)), 280071LL * 1000000000) << "no drift at 3x either";
    FramePacer pacer;
    const int64_t start = 1'000'000'000;
    // The first call starts the count and is due at once. The following one is due a frame after
    // that start, not after the time passed in.
    pacer.next_due(start);
    EXPECT_EQ(pacer.next_due(start), start + frame_offset_ns(1));
    pacer.set_rate(fast_rate(3));
    // Changing the rate forgets the old start: the next call is due at its own time, 5 ns later,
    // and counts on from there. Keeping the old start would apply the new frame length to frames
    // already shown.
    EXPECT_EQ(pacer.next_due(start + 5), start + 5) << "a new rate counts afresh";
    EXPECT_EQ(pacer.next_due(start + 5), start + 5 + frame_offset_ns(1, fast_rate(3)));
    // Setting the rate already in use changes nothing, so the count goes on to frame 2. A caller
    // may thus set the rate before every frame without holding the game back.
    pacer.set_rate(fast_rate(3));
    EXPECT_EQ(pacer.next_due(start + 5), start + 5 + frame_offset_ns(2, fast_rate(3))) << "the same rate goes on";
}

// The pad pointer: off, the right stick is the C-stick and the trigger ZR;
// on, the stick moves the pointer up to 5 pixels a frame, kept on the
// bottom screen, and the trigger touches; the game sees them at rest.
TEST(PadPointer, RightStickMovesTriggerTouches) {
    PadPointer pointer;
    uint16_t px = 0, py = 0;
    // The right stick fully right and up, with the right trigger fully pressed. It is used
    // throughout, so that only the pointer's own state makes the difference.
    const PadAxes pushed = {0, 0, 32767, -32768, 0, 32767};
    // step takes the axes of all pads and gives back what the game is to see of them, one entry a
    // pad. While the pointer is off they pass unchanged.
    EXPECT_EQ(keys_for_axes(pointer.step({pushed})[0]), KEY_CSTICK_RIGHT | KEY_CSTICK_UP | KEY_ZR);
    EXPECT_FALSE(pointer.read(&px, &py));
    pointer.toggle();
    const std::vector<PadAxes> game = pointer.step({pushed});
    EXPECT_EQ(keys_for_axes(game[0]), 0u);
    ASSERT_TRUE(pointer.read(&px, &py));
    // The pointer starts in the middle of the 320 x 240 screen: 160 + 5 and 120 - 5. Up makes y
    // smaller, as on the screen.
    EXPECT_EQ(px, 165);
    EXPECT_EQ(py, 115);
    // Halfway past the threshold: half speed. Two pads move it no faster.
    const int half = axis_threshold + (32767 - axis_threshold) / 2;
    // Speed grows from 0 at the threshold to 5 at full deflection, so this is about 2.5 pixels:
    // 165 becomes 167 in whole pixels. The position is still stored by the read although nothing
    // touches.
    pointer.step({{0, 0, half, 0, 0, 0}});
    EXPECT_FALSE(pointer.read(&px, &py)) << "the trigger let go";
    EXPECT_EQ(px, 167);
    // Both pads push fully, and the pointer goes 5 pixels, not 10, to 172.
    pointer.step({pushed, pushed});
    pointer.read(&px, &py);
    EXPECT_EQ(px, 172);
    // A hundred frames at 5 pixels would go 500 far; the pointer stops at the last column and the
    // first row, where it is still a legal touch point.
    for (int i = 0; i < 100; i++) pointer.step({pushed});
    pointer.read(&px, &py);
    EXPECT_EQ(px, 319);
    EXPECT_EQ(py, 0);
    pointer.toggle();
    // Turned off again, the same stick and trigger reach the game as before, with nothing of the
    // pointer left over.
    EXPECT_EQ(keys_for_axes(pointer.step({pushed})[0]), KEY_CSTICK_RIGHT | KEY_CSTICK_UP | KEY_ZR);
}

// The keys that stand for the stick and the trigger (the page's arrows and
// touch key): an arrow held is the stick all the way, and nothing while off.
TEST(PadPointer, KeysMoveAndTouchAsTheStickAndTrigger) {
    PadPointer pointer;
    uint16_t px = 0, py = 0;
    pointer.step({}, {1, 1, true});
    EXPECT_FALSE(pointer.read(&px, &py)) << "off, the keys do nothing";
    pointer.toggle();
    pointer.step({}, {-1, 1, true});
    ASSERT_TRUE(pointer.read(&px, &py));
    EXPECT_EQ(px, 155);
    EXPECT_EQ(py, 125);
    pointer.step({{0, 0, -32768, 0, 0, 0}}, {-1, 0, false});
    EXPECT_FALSE(pointer.read(&px, &py)) << "the touch key let go";
    EXPECT_EQ(px, 150) << "a key and a stick together move it no faster";
}

// The question's answer is the same press 0.5 s to 4 s after the one that
// asked: sooner is a double tap or a bounce, later asks again.
TEST(Question, TheSamePressHalfASecondToFourSecondsLaterAnswers) {
    constexpr int64_t ms = 1'000'000;
    const struct {
        int64_t after_ms;
        bool answers;
    } cases[] = {{0, false},   {60, false},  {100, false},  {499, false}, {500, true},
                 {1000, true}, {3999, true}, {4000, false}, {60000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.after_ms) + " ms after");
        Question question;
        const int64_t t = 5000 * ms;
        EXPECT_FALSE(question.press(Leaving::Quit, "Return", t)) << "the first press asks";
        EXPECT_EQ(question.text(), "Press Return again to quit");
        EXPECT_EQ(question.press(Leaving::Quit, "Return", t + c.after_ms * ms), c.answers);
        EXPECT_EQ(question.asking(t + c.after_ms * ms), !c.answers) << "answered, or asked (again)";
    }
    Question question;
    EXPECT_FALSE(question.press(Leaving::Quit, "Return", 0));
    EXPECT_FALSE(question.press(Leaving::Quit, "Return", 100 * ms)) << "a bounce";
    EXPECT_TRUE(question.press(Leaving::Quit, "Return", 600 * ms)) << "still the first question's answer";
    EXPECT_FALSE(question.asking(600 * ms));
    EXPECT_FALSE(question.press(Leaving::WatchBest, "W", 0));
    EXPECT_EQ(question.text(), "Press W again to watch the best run");
    EXPECT_FALSE(question.press(Leaving::Quit, "start", 1000 * ms)) << "another question, asked anew";
    EXPECT_EQ(question.text(), "Press start again to quit");
    EXPECT_FALSE(question.expired(4999 * ms));
    EXPECT_TRUE(question.expired(5000 * ms));
    question.dismiss();
    EXPECT_FALSE(question.asking(1000 * ms));
    EXPECT_FALSE(question.expired(60000 * ms));
}

// Text over the screens is laid out for the room and drawn pixel for pixel:
// never squeezed, so no row or column of a letter is lost. At the stacked
// layout's smallest window (400 x 480) 46 characters and 45 rows fit; the
// side layout's (720 x 240) holds 21 rows: in both the help comes in pages.
TEST(Overlay, TextFitsTheRoomPixelForPixel) {
    EXPECT_EQ(text_room(400, 480).columns, 46);
    EXPECT_EQ(text_room(400, 480).rows, 45);
    EXPECT_EQ(text_room(720, 240).rows, 21);
    EXPECT_EQ(wrapped({"Screenshot saved to /home/player/Pictures/glimby-pixel-20261223-101507-042.png"}, 30),
              (std::vector<std::string>{"Screenshot saved to", "  /home/player/Pictures/glimby",
                                        "  -pixel-20261223-101507-042.p", "  ng"}));
    EXPECT_EQ(wrapped({"A: A, Space; pad b"}, 12), (std::vector<std::string>{"A: A, Space;", "  pad b"}));
    const Bindings bindings = default_bindings();
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{400, 480}, {720, 240}, {640, 768}, {1120, 480}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const TextRoom room = text_room(w, h);
        const std::vector<std::string> help =
            help_lines(bindings, "/home/player/.local/share/glimby-pixel", "/home/player/Pictures",
                       "Frames on the game's own clock", room.columns);
        const int pages = page_count(help, room.rows);
        int seen = 0;
        for (int page = 0; page < pages; page++) {
            const std::vector<std::string> lines = text_page(help, room.rows, page, "more", "last");
            EXPECT_LE(static_cast<int>(lines.size()), room.rows);
            EXPECT_EQ(lines.back(), page + 1 < pages ? "more" : "last");
            seen += static_cast<int>(lines.size()) - 1;
            const Panel panel = text_panel(lines);
            const Rect at = panel_rect(panel, w, h, PanelPlace::Centre);
            EXPECT_LE(panel.w, w) << "page " << page;
            EXPECT_LE(panel.h, h) << "page " << page;
            EXPECT_EQ(at.w % panel.w, 0) << "a whole factor";
            EXPECT_GE(at.w, panel.w) << "never below 1:1";
            EXPECT_GE(at.x, 0);
            EXPECT_GE(at.y, 0);
        }
        EXPECT_EQ(seen, static_cast<int>(help.size())) << "every line on a page";
        // One page where the room is there; the side layout's smallest
        // window, and the stacked one's with every window action listed,
        // take more.
        EXPECT_EQ(pages > 1, h == 240 || w == 400);
    }
}

// Punctuation keys go by a word in the file and the help: a comma would end
// the name in a list, and # and ; start comments.
TEST(KeyMap, PunctuationKeysByAWord) {
    const struct {
        SDL_Keycode code;
        const char* name;
    } cases[] = {
        {SDLK_COMMA, "Comma"},
        {SDLK_PERIOD, "Period"},
        {SDLK_SEMICOLON, "Semicolon"},
        {SDLK_SLASH, "Slash"},
        {SDLK_HASH, "Hash"},
        {SDLK_KP_COMMA, "Keypad Comma"},
        {SDLK_KP_PERIOD, "Keypad Period"},
        {SDLK_SPACE, "Space"},
        {SDLK_a, "A"},
        {SDLK_RETURN, "Return"},
        {SDLK_LSHIFT, "Left Shift"},
    };
    // Both ways are checked, since a key the program writes into the player's file must be read
    // back as the same key.
    for (const auto& c : cases) {
        EXPECT_EQ(key_name(c.code), c.name);
        EXPECT_EQ(key_from_name(c.name), c.code) << c.name;
    }
    EXPECT_EQ(key_from_name("comma"), SDLK_COMMA) << "any case";
    // Reading takes more than writing gives: "." is understood, but the key is written as
    // "Period". A name with a letter too many is unknown and is not matched by its beginning.
    EXPECT_EQ(key_from_name("."), SDLK_PERIOD) << "SDL's own name still";
    EXPECT_EQ(key_from_name("Commaa"), SDLK_UNKNOWN);
}

// The bindings a configuration text gives.
Bindings bindings_of(const std::string& text) {
    WindowConfig config;
    std::vector<std::string> warnings;
    parse_config(text, "f.ini", &config, &warnings);
    return config.bindings;
}

// The controls page's changes go into the player's file: comments, blank
// lines, CRLF, other sections and entries stay as they were; a changed
// entry takes the new keys in place; an action the file did not name gets
// an entry at the end of its section; read back, the file gives the page's
// bindings.
TEST(ConfigEdit, KeepsThePlayersFile) {
    const std::string before =
        "# mine\n"
        "[window]\n"
        "layout = side ; kept\n"
        "\n"
        "[keyboard]\n"
        "; my keys\n"
        "A = K, Space\r\n"
        "frame_advance = N\n"
        "\n"
        "[gamepad]\n"
        "# mine too\n";
    const Bindings found = bindings_of(before);
    Bindings bindings = found;
    bindings.keys[static_cast<int>(Action::A)] = {SDLK_k};
    bindings.keys[static_cast<int>(Action::FrameAdvance)] = {SDLK_n};
    bindings.keys[static_cast<int>(Action::Pause)] = {SDLK_SPACE};
    bindings.buttons[static_cast<int>(Action::B)] = {SDL_CONTROLLER_BUTTON_X};
    bindings.buttons[static_cast<int>(Action::Y)] = {};
    const std::string after = config_with_bindings(before, found, bindings);
    EXPECT_EQ(after,
              "# mine\n"
              "[window]\n"
              "layout = side ; kept\n"
              "\n"
              "[keyboard]\n"
              "; my keys\n"
              "A = K\r\n"
              "frame_advance = N\n"
              "pause = Space\n"
              "\n"
              "[gamepad]\n"
              "# mine too\n"
              "B = x\n"
              "Y =\n");
    WindowConfig config;
    std::vector<std::string> warnings;
    parse_config(after, "f.ini", &config, &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    for (int i = 0; i < action_count; i++) {
        EXPECT_EQ(config.bindings.keys[i], bindings.keys[i]) << action_name(static_cast<Action>(i));
        EXPECT_EQ(config.bindings.buttons[i], bindings.buttons[i]) << action_name(static_cast<Action>(i));
    }
    // No file yet: the written defaults with the change.
    const std::string fresh = config_with_bindings("", default_bindings(), bindings);
    EXPECT_EQ(fresh.rfind(default_config_text().substr(0, 40), 0), 0u);
    EXPECT_NE(fresh.find("\nA = K\n"), std::string::npos) << fresh;
}

// Only the lines of the actions the page changed change, byte for byte the
// rest: an entry that does not read, one edited on disk while the page
// showed, the line's own spacing and inline comment, a heading with blanks
// inside its brackets.
TEST(ConfigEdit, ChangesOnlyTheChangedActionsLines) {
    const struct {
        const char* what;
        const char* found;  // the file as the page found it
        const char* disk;   // the file as it is when the page leaves
        Action action;      // A's keys become K
        const char* want;
    } cases[] = {
        {"an entry that does not read stays", "[keyboard]\nX = Spcae\nA = J\n", "[keyboard]\nX = Spcae\nA = J\n",
         Action::A, "[keyboard]\nX = Spcae\nA = K\n"},
        {"an edit on disk meanwhile stays", "[keyboard]\nA = J\nB = B\n", "[keyboard]\nA = J\nB = N\n", Action::A,
         "[keyboard]\nA = K\nB = N\n"},
        {"the inline comment stays", "[keyboard]\nA = J ; jump\n", "[keyboard]\nA = J ; jump\n", Action::A,
         "[keyboard]\nA = K ; jump\n"},
        {"the spacing stays", "[keyboard]\n  A=J\t; x\r\n", "[keyboard]\n  A=J\t; x\r\n", Action::A,
         "[keyboard]\n  A=K\t; x\r\n"},
        {"a heading with blanks is the section", "[ keyboard ]\nA = J\n", "[ keyboard ]\nA = J\n", Action::A,
         "[ keyboard ]\nA = K\n"},
        {"cleared, the comment stays", "[keyboard]\nB = B ; me\n", "[keyboard]\nB = B ; me\n", Action::B,
         "[keyboard]\nB = ; me\n"},
        {"an empty entry given keys", "[keyboard]\nA =\n", "[keyboard]\nA =\n", Action::A, "[keyboard]\nA = K\n"},
    };
    for (const auto& c : cases) {
        const Bindings found = bindings_of(c.found);
        Bindings after = found;
        after.keys[static_cast<int>(c.action)] = c.action == Action::A ? std::vector<int32_t>{SDLK_k}
                                                                       : std::vector<int32_t>{};
        const std::string written = config_with_bindings(c.disk, found, after);
        EXPECT_EQ(written, c.want) << c.what;
        EXPECT_EQ(bindings_of(written).keys[static_cast<int>(c.action)], after.keys[static_cast<int>(c.action)])
            << c.what << ": read back";
    }
}

// "[ keyboard ]" and "[ Gamepad\t]" are the sections they name when read.
TEST(ConfigEdit, HeadingsWithBlanksAreRead) {
    WindowConfig config;
    std::vector<std::string> warnings;
    parse_config("[ keyboard ]\nA = K\n[ Gamepad\t]\nB = x\n", "f.ini", &config, &warnings);
    for (const std::string& warning : warnings) {
        EXPECT_EQ(warning.find("the sections are"), std::string::npos) << warning;
    }
    EXPECT_EQ(config.bindings.keys[static_cast<int>(Action::A)], std::vector<int32_t>{SDLK_k});
    EXPECT_EQ(config.bindings.buttons[static_cast<int>(Action::B)], std::vector<int>{SDL_CONTROLLER_BUTTON_X});
}

}  // namespace
