// The configuration file, without a display: every entry over the
// defaults, each kind of bad entry reported as FILE:LINE with its default
// kept, and the file written by --write-config reading back as the
// defaults.
#include <SDL_gamecontroller.h>
#include <SDL_keycode.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/desktop/config.h"
#include "host/desktop/help_text.h"
#include "host/desktop/key_map.h"
#include "host/desktop/window_settings.h"
#include "host/desktop/window_state.h"
#include "host/native/options.h"

#include <utility>

namespace {

using namespace host;

// Feeds configuration text, command line options and saved window state through their readers and
// checks the WindowConfig that comes out, along with the exact warnings. parse_config writes
// settings and bindings over the config it is given and reports bad entries in a vector;
// apply_window_state then lays a parsed state over the same kind of config, so the two can be
// compared field by field. Most tests work on strings in memory. The load and save tests make a
// directory under /tmp and remove it at their end, and one test changes the process environment.
std::vector<int32_t> keys_of(const WindowConfig& config, Action action) {
    return config.bindings.keys[static_cast<int>(action)];
}

std::vector<int> buttons_of(const WindowConfig& config, Action action) {
    return config.bindings.buttons[static_cast<int>(action)];
}

// Compares with a freshly built WindowConfig, so a changed default needs no edit here. It covers
// five settings and the bindings; the quit, rate and vsync settings and the window size are left
// to the caller. The checks are EXPECTs, so one call reports all differences, labelled with the
// case in what.
void expect_default_settings(const WindowConfig& config, const std::string& what) {
    const WindowConfig defaults;
    EXPECT_EQ(config.scale, defaults.scale) << what;
    EXPECT_EQ(config.layout, defaults.layout) << what;
    EXPECT_EQ(config.scaling, defaults.scaling) << what;
    EXPECT_EQ(config.fullscreen, defaults.fullscreen) << what;
    EXPECT_EQ(config.pause_on_focus_loss, defaults.pause_on_focus_loss) << what;
    // Actions are numbered from 0 without gaps, which lets the same index serve both binding
    // arrays and the cast to Action.
    for (int i = 0; i < action_count; i++) {
        EXPECT_EQ(config.bindings.keys[i], defaults.bindings.keys[i]) << what << ": " << action_name(Action(i));
        EXPECT_EQ(config.bindings.buttons[i], defaults.bindings.buttons[i]) << what << ": " << action_name(Action(i));
    }
}

TEST(Config, WrittenDefaultsReadBackAsTheDefaults) {
    WindowConfig config;
    config.scale = 5;  // so that a file that sets nothing would show
    config.layout = Layout::Large;
    std::vector<std::string> warnings;
    parse_config(default_config_text(), "glimby-pixel.ini", &config, &warnings);
    // No warnings means that the written file uses only names and values the parser itself
    // accepts.
    EXPECT_EQ(warnings, std::vector<std::string>{});
    expect_default_settings(config, "the written defaults");
}

TEST(Config, EntriesOverTheDefaults) {
    // The line ends are CRLF, so a carriage return left on a value would spoil it: "3\r" is no
    // whole number. Names and values also vary in case, and one list has a space before its comma.
    const std::string text =
        "; a player's own\r\n"
        "[window]\r\n"
        "scale = 3\r\n"
        "Layout = side\r\n"
        "scaling = FIT\r\n"
        "fullscreen = yes\r\n"
        "pause_on_focus_loss = off\r\n"
        "confirm_quit = no\r\n"
        "fast_forward_rate = Unlimited\r\n"
        "slow_motion_rate = 0.25\r\n"
        "vsync = off\r\n"
        "[keyboard]\r\n"
        "A = Z, Left Ctrl\r\n"
        "start =\r\n"
        "pause = Pause\r\n"
        "frame_advance = Comma\r\n"
        "[gamepad]\r\n"
        "B = leftstick , paddle1\r\n"
        "pause = touchpad\r\n";
    WindowConfig config;
    std::vector<std::string> warnings;
    parse_config(text, "mine.ini", &config, &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(config.scale, 3);
    EXPECT_EQ(config.layout, Layout::Side);
    EXPECT_EQ(config.scaling, Scaling::Fit);
    EXPECT_TRUE(config.fullscreen);
    EXPECT_FALSE(config.pause_on_focus_loss);
    EXPECT_FALSE(config.confirm_quit);
    EXPECT_EQ(config.fast_forward_rate, unlimited_rate);
    // The fraction is stored as a whole percentage: 0.25 in the file becomes 25.
    EXPECT_EQ(config.slow_motion_percent, 25);
    EXPECT_EQ(config.vsync, Vsync::Off);
    EXPECT_EQ(keys_of(config, Action::A), (std::vector<int32_t>{SDLK_z, SDLK_LCTRL}));
    EXPECT_EQ(keys_of(config, Action::FrameAdvance), std::vector<int32_t>{SDLK_COMMA}) << "punctuation by a word";
    // An entry with nothing after the equals sign differs from a missing entry: it replaces the
    // default list with an empty one, while B, unnamed in [keyboard], keeps its key.
    EXPECT_EQ(keys_of(config, Action::Start), std::vector<int32_t>{}) << "an empty list binds no key";
    EXPECT_EQ(keys_of(config, Action::Pause), std::vector<int32_t>{SDLK_PAUSE});
    EXPECT_EQ(buttons_of(config, Action::B),
              (std::vector<int>{SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_PADDLE1}));
    EXPECT_EQ(buttons_of(config, Action::Pause), std::vector<int>{SDL_CONTROLLER_BUTTON_TOUCHPAD});
    // What the file does not name keeps its default.
    EXPECT_EQ(keys_of(config, Action::B), std::vector<int32_t>{SDLK_b});
    // Keys and buttons are bound apart: [keyboard] gave A new keys, yet its button is still the
    // default. That default is SDL's button B, so the action and the SDL button of the same name
    // are not the same thing.
    EXPECT_EQ(buttons_of(config, Action::A), std::vector<int>{SDL_CONTROLLER_BUTTON_B});
    // The bindings are what the window reads.
    EXPECT_EQ(keys_for_keycode(config.bindings, SDLK_LCTRL), 1u);  // KEY_A
    // The new list replaces the old one and does not add to it, so the default key a no longer
    // presses A.
    EXPECT_EQ(keys_for_keycode(config.bindings, SDLK_a), 0u);
}

// Each bad entry: one message naming the file, the line and the entry; the
// entry keeps its default, and the good entries around it count.
TEST(Config, BadEntriesWarnAndKeepTheirDefaults) {
    // Appended to each case's text, it proves that parsing goes on after a bad line. It opens
    // [window] itself because the case may have left another section, or none, in force.
    const std::string tail = "[window]\nscale = 4\n";  // a good entry after the bad one
    const struct {
        const char* text;
        // The full list of messages, compared exactly, so an extra warning fails as surely as a
        // missing one.
        std::vector<std::string> warnings;
    } cases[] = {
        {"[keyboard]\nA = Spcae\n", {"f.ini:2: A = Spcae: no key called 'Spcae'"}},
        {"[keyboard]\nA = Space, Nope\n", {"f.ini:2: A = Space, Nope: no key called 'Nope'"}},
        {"[keyboard]\njump = J\n", {"f.ini:2: jump = J: no such button or action"}},
        {"[gamepad]\nA = z\n", {"f.ini:2: A = z: no gamepad button called 'z'"}},
        {"[window]\nscale = 17\n", {"f.ini:2: scale = 17: scale is a whole number from 1 to 16"}},
        {"[window]\nscale = 0\n", {"f.ini:2: scale = 0: scale is a whole number from 1 to 16"}},
        {"[window]\nscale = -2\n", {"f.ini:2: scale = -2: scale is a whole number from 1 to 16"}},
        {"[window]\nscale = 99999999999999999999999\n",
         {"f.ini:2: scale = 99999999999999999999999: scale is a whole number from 1 to 16"}},
        {"[window]\nlayout = diagonal\n", {"f.ini:2: layout = diagonal: layout is stacked, side or large"}},
        {"[window]\nscaling = blurry\n", {"f.ini:2: scaling = blurry: scaling is auto, whole or fit"}},
        {"[window]\nvsync = yes\n", {"f.ini:2: vsync = yes: vsync is auto, on or off"}},
        {"[window]\nfast_forward_rate = 1\n",
         {"f.ini:2: fast_forward_rate = 1: fast_forward_rate is a whole number from 2 to 10, or unlimited"}},
        {"[window]\nslow_motion_rate = 0.05\n",
         {"f.ini:2: slow_motion_rate = 0.05: slow_motion_rate is a fraction from 0.1 to 0.9"}},
        {"[window]\nslow_motion_rate = .5\n",
         {"f.ini:2: slow_motion_rate = .5: slow_motion_rate is a fraction from 0.1 to 0.9"}},
        {"[window]\nfullscreen = maybe\n", {"f.ini:2: fullscreen = maybe: fullscreen is yes or no"}},
        {"[window]\nvolume = 3\n",
         {"f.ini:2: volume = 3: no such setting in [window] (scale, layout, scaling, fullscreen, "
          "pause_on_focus_loss, confirm_quit, fast_forward_rate, slow_motion_rate, vsync)"}},
        {"\nA = B\n", {"f.ini:2: A = B: in no section; the sections are [window], [keyboard] and [gamepad]"}},
        {"[sound]\nvolume = 3\n",
         {"f.ini:2: volume = 3: in [sound]; the sections are [window], [keyboard] and [gamepad]"}},
        {"[keyboard]\nthis is not an entry\n", {"f.ini:2: not NAME = VALUE, a [section] or a comment"}},
        {"[keyboard]\nB = B\n\x01\x02\n", {"f.ini:3: not NAME = VALUE, a [section] or a comment"}},
        {"[keyboard]\nA = Space                                                                                    "
         "                                                                                                      "
         "          , Z\n",
         {"f.ini:2: line longer than 198 bytes"}},
    };
    for (const auto& c : cases) {
        WindowConfig config;
        std::vector<std::string> warnings;
        parse_config(c.text + tail, "f.ini", &config, &warnings);
        EXPECT_EQ(warnings, c.warnings) << c.text;
        EXPECT_EQ(config.scale, 4) << c.text << ": the entry after it was lost";
        // The tail set the scale to 4; it goes back to the default here because the next call
        // compares the scale too.
        config.scale = WindowConfig{}.scale;
        expect_default_settings(config, c.text);
    }
}

// The command line, the configuration file and the window's state read a
// value alike: each kind has one parser.
TEST(Settings, OneReadingOfEachValueEverywhere) {
    // A row sets one entry, so the other column holds its default: 0 for the scale, Stacked for
    // the layout. The scale's default 0 is not a value a player may write, as the row "0" shows.
    // Leading zeros are accepted (007 is 7), but a number with a tail (3x) or a shortened word
    // (stack) is refused whole.
    const struct {
        const char* name;
        const char* value;
        // Whether the value is accepted. Where it is false, scale and layout hold the defaults,
        // since a refused value must leave the config as it was.
        bool good;
        int scale;
        Layout layout;
    } cases[] = {
        {"scale", "1", true, 1, Layout::Stacked},       {"scale", "16", true, 16, Layout::Stacked},
        {"scale", "007", true, 7, Layout::Stacked},     {"scale", "0", false, 0, Layout::Stacked},
        {"scale", "17", false, 0, Layout::Stacked},     {"scale", "-3", false, 0, Layout::Stacked},
        {"scale", "3x", false, 0, Layout::Stacked},     {"scale", "99999999999999999999999", false, 0, Layout::Stacked},
        {"layout", "side", true, 0, Layout::Side},      {"layout", "LARGE", true, 0, Layout::Large},
        {"layout", "stack", false, 0, Layout::Stacked}, {"layout", "diagonal", false, 0, Layout::Stacked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = '" + c.value + "'");
        Options options;
        host::Error error;
        // A named string, because argv keeps only a pointer into it and that must stay valid
        // through parse_options.
        const std::string option = std::string("--") + c.name;
        const char* argv[] = {"glimby-pixel", option.c_str(), c.value};
        EXPECT_EQ(parse_options(3, argv, &options, &error), c.good) << error.message;
        WindowConfig from_file;
        std::vector<std::string> warnings;
        parse_config(std::string("[window]\n") + c.name + " = " + c.value + "\n", "f.ini", &from_file, &warnings);
        // Only the configuration file reports a bad value as a warning. For the state file the
        // sole evidence is that the config did not change, which the loop below checks.
        EXPECT_EQ(warnings.empty(), c.good);
        WindowConfig from_state;
        apply_window_state(parse_window_state(std::string("[window]\n") + c.name + " = " + c.value + "\n"),
                           &from_state);
        for (const WindowConfig* read : {&from_file, &from_state}) {
            EXPECT_EQ(read->scale, c.scale);
            EXPECT_EQ(read->layout, c.layout);
        }
        if (c.good) {
            // The command line keeps the value as given; the window reads it so.
            WindowConfig from_options;
            // Options holds the values as text, and an empty string stands for an option not
            // given. Only the option under test is converted, so the other field keeps the default
            // its column expects.
            if (!options.scale.empty()) {
                EXPECT_TRUE(parse_scale(options.scale, &from_options.scale));
            }
            if (!options.layout.empty()) {
                EXPECT_TRUE(parse_layout(options.layout, &from_options.layout));
            }
            EXPECT_EQ(from_options.scale, c.scale);
            EXPECT_EQ(from_options.layout, c.layout);
        }
    }
    // The words are matched without regard to case, and 1 and 0 count as well. An empty value is
    // refused here, unlike in [keyboard], where an empty list is a valid entry.
    const struct {
        const char* value;
        bool good, fullscreen;
    } yes_no[] = {{"yes", true, true},    {"On", true, true}, {"1", true, true},       {"no", true, false},
                  {"FALSE", true, false}, {"0", true, false}, {"maybe", false, false}, {"", false, false}};
    for (const auto& c : yes_no) {
        SCOPED_TRACE(c.value);
        WindowConfig from_file, from_state;
        std::vector<std::string> warnings;
        parse_config(std::string("[window]\nfullscreen = ") + c.value + "\n", "f.ini", &from_file, &warnings);
        apply_window_state(parse_window_state(std::string("[window]\nfullscreen = ") + c.value + "\n"), &from_state);
        EXPECT_EQ(warnings.empty(), c.good);
        EXPECT_EQ(from_file.fullscreen, c.fullscreen);
        EXPECT_EQ(from_state.fullscreen, c.fullscreen);
    }
}

// A key or button does one thing: named for a second action it leaves the
// first, and the file says so at that entry's line; a name twice in one
// list counts once. The help then tells no lie.
TEST(Config, ClashesAreSaidAndTheLaterEntryWins) {
    const std::string text =
        "[keyboard]\n"
        "pause = Space\n"
        "START = Return\n"
        "B = B, B\n"
        "frame_advance = Comma, Keypad Comma\n"
        "Y = Return\n"
        "[gamepad]\n"
        "A = a\n";
    WindowConfig config;
    std::vector<std::string> warnings;
    parse_config(text, "f.ini", &config, &warnings);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "f.ini:2: pause = Space: Space was A's; now it is pause's only",
                            "f.ini:4: B = B, B: 'B' is named twice",
                            "f.ini:6: Y = Return: Return was START's; now it is Y's only",
                            "f.ini:8: A = a: a was B's; now it is A's only",
                        }));
    // A had Space and A by default. Losing Space to pause leaves the other key bound, so a clash
    // removes one key and not the whole list.
    EXPECT_EQ(key_names(config.bindings, Action::A), "A");
    EXPECT_EQ(key_names(config.bindings, Action::Pause), "Space");
    EXPECT_EQ(key_names(config.bindings, Action::B), "B");
    // A dash stands for an action with nothing bound. START's only key went to Y.
    EXPECT_EQ(key_names(config.bindings, Action::Start), "-");
    // The comma key is shown by its word, because a bare comma would read as the separator between
    // names.
    EXPECT_EQ(key_names(config.bindings, Action::FrameAdvance), "Comma, Keypad Comma");
    EXPECT_EQ(button_names(config.bindings, Action::B), "-");
    // The mask covers the console's keys. Pause is an action of the window and has no bit in it,
    // so 0 shows that Space no longer presses A.
    EXPECT_EQ(keys_for_keycode(config.bindings, SDLK_SPACE), 0u) << "Space only pauses";
    // The help lists each key once among the bindings, where it counts; the
    // viewer's line after them names Space again, as the viewer's own key
    // and as the pause's.
    int spaces = 0;
    for (const std::string& line : help_lines(config.bindings, "", "")) {
        if (line.starts_with("While watching")) {
            break;
        }
        // The comparison adds 0 or 1, so this counts lines that name Space, not how often a line
        // names it.
        spaces += line.find("Space") != std::string::npos;
    }
    EXPECT_EQ(spaces, 1);
}

// Warnings come in the order of the file's lines, and what came from the
// file is quoted and escaped: no byte of it reaches the terminal raw.
TEST(Config, WarningsInLineOrderAndEscaped) {
    // The bad lines fall in two sections and fail for different reasons (no entry, unknown key,
    // bad value, unknown setting), so warnings gathered by section or by kind would come out in
    // another order.
    const std::string text =
        "[keyboard]\n"
        "not an entry\n"
        "A = \x1b[31m\n"
        "[window]\n"
        "scale = 99\n"
        "\xff\xfe = 1\n";
    WindowConfig config;
    std::vector<std::string> warnings;
    parse_config(text, "f.ini", &config, &warnings);
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "f.ini:2: not NAME = VALUE, a [section] or a comment",
                  "f.ini:3: 'A = \\x1b[31m': no key called '\\x1b[31m'",
                  "f.ini:5: scale = 99: scale is a whole number from 1 to 16",
                  "f.ini:6: '\\xff\\xfe = 1': no such setting in [window] (scale, layout, scaling, "
                  "fullscreen, pause_on_focus_loss, confirm_quit, fast_forward_rate, slow_motion_rate, vsync)",
              }));
}

TEST(Config, FilesMissingOrNotFiles) {
    // A writable array, because mkdtemp replaces the X's in place with the name it made.
    char dir[] = "/tmp/glimby-config-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string d = dir;
    WindowConfig config;
    std::vector<std::string> warnings;
    load_config(d + "/none.ini", &config, &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{}) << "a missing file is the defaults, silently";
    expect_default_settings(config, "missing");

    ASSERT_EQ(mkdir((d + "/dir.ini").c_str(), 0755), 0);
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // does here. A load_config that opened it that way would hang this test, not fail it.
    ASSERT_EQ(mkfifo((d + "/fifo.ini").c_str(), 0644), 0);
    for (const std::string name : {"/dir.ini", "/fifo.ini"}) {
        // The vector is shared by the loads in this test; emptied first, it shows only what this
        // load reported.
        warnings.clear();
        load_config(d + name, &config, &warnings);
        EXPECT_EQ(warnings, std::vector<std::string>{d + name + ": not a plain file; the configuration is not read"});
        expect_default_settings(config, name);
    }

    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before load_config reads it.
    std::ofstream(d + "/good.ini") << "[window]\nlayout = large\n[keyboard]\nA = K\n";
    warnings.clear();
    load_config(d + "/good.ini", &config, &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(config.layout, Layout::Large);
    EXPECT_EQ(keys_of(config, Action::A), std::vector<int32_t>{SDLK_k});
    std::system(("rm -rf " + d).c_str());
}

// The steps build on each other: an absolute XDG_CONFIG_HOME is used, a relative one is ignored in
// favour of .config under HOME, and an unset one gives the same. With HOME gone too, the empty
// string means that there is no directory. Both variables stay unset for whatever runs later in
// this process.
TEST(Config, UsualPlace) {
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(config_directory(), "/cfg/glimby-pixel");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(config_directory(), "/home/player/.config/glimby-pixel");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(config_directory(), "/home/player/.config/glimby-pixel");
    unsetenv("HOME");
    EXPECT_EQ(config_directory(), "");
}

TEST(WindowState, ReadsWhatItWrites) {
    WindowState left;
    left.layout = Layout::Large;
    left.scale = 3;
    left.scaling = Scaling::Fit;
    left.fullscreen = true;
    left.size = WindowSize{1234, 567};
    // The negative column checks that a sign survives being written and read.
    left.position = std::make_pair(-20, 35);
    left.configured = KeptSettings{Layout::Side, 0, Scaling::Whole, false};
    WindowConfig config;
    // The recorded configuration and the present one must agree, or the entries that differ would
    // count as edited and win over the state. With Stacked here against the recorded Side, the
    // layout would not come out as Large.
    config.configured = *left.configured;  // the configuration as it was
    apply_window_state(parse_window_state(window_state_text(left)), &config);
    EXPECT_EQ(config.layout, Layout::Large);
    EXPECT_EQ(config.scale, 3);
    EXPECT_EQ(config.scaling, Scaling::Fit);
    EXPECT_EQ(config.window_size.w, 1234);
    EXPECT_EQ(config.window_size.h, 567);
    EXPECT_TRUE(config.fullscreen);
    EXPECT_TRUE(config.has_position);
    EXPECT_EQ(config.x, -20);
    EXPECT_EQ(config.y, 35);
    // The recorded settings are not visible in the config after the state is applied, so the text
    // is parsed once more to look at them directly.
    const WindowState read = parse_window_state(window_state_text(left));
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(read.configured.has_value());
    EXPECT_TRUE(*read.configured == *left.configured);
}

// A damaged state file is no harm: what cannot be understood is left out,
// and a size too small for the screens pixel for pixel (the layout at scale
// 1) throws the whole state away.
TEST(WindowState, WhatIsNotUnderstoodChangesNothing) {
    // A bad value is skipped alone, but a size that is too small takes good entries with it:
    // "layout = side" with a 1 by 1 window still ends as the default layout. The smallest size
    // depends on the layout: a height of 480 is refused for large here, while the next test keeps
    // 1440 by 480 for side.
    for (const char* text :
         {"", "[window]\nscale = 0\n", "[window]\nscale = 17\nlayout = round\n",
          "[window]\nwidth = 800\n",  // a size comes whole
          "[window]\nwidth = 99999999\nheight = 600\n", "[window]\nfullscreen = perhaps\n", "[other]\nscale = 3\n",
          "\x01\x02 junk\n[window\n", "[window]\nlayout = side\nwidth = 1\nheight = 1\n",
          "[window]\nlayout = stacked\nscale = 3\nwidth = 399\nheight = 900\n",
          "[window]\nlayout = large\nwidth = 1000\nheight = 480\n"}) {
        WindowConfig config;
        apply_window_state(parse_window_state(text), &config);
        expect_default_settings(config, text);
        // 0 by 0 means that no size is remembered. It is checked here because
        // expect_default_settings does not look at it.
        EXPECT_EQ(config.window_size.w, 0) << text;
        EXPECT_EQ(config.window_size.h, 0) << text;
    }
}

// The state is the last thing the player did, but for the entries of the
// configuration file edited since it was written: those win, whenever the
// edit was made, and a new layout or scale takes the remembered size with
// it. A state from before the configuration was recorded in it wins whole.
TEST(WindowState, OnlyEditedEntriesOfTheConfigurationWin) {
    // What the configuration file said when the state was written. An entry counts as edited when
    // its present value differs from this one, so "nothing edited" uses the same value on both
    // sides.
    const KeptSettings then{Layout::Stacked, 0, Scaling::Auto, false};
    WindowState left;
    left.layout = Layout::Side;
    left.scale = 2;
    left.scaling = Scaling::Whole;
    left.fullscreen = false;
    left.size = WindowSize{1440, 480};
    left.configured = then;
    const struct {
        const char* what;
        KeptSettings now;
        bool recorded;
        // Decided entry by entry. With the layout edited from Stacked to Large, Large wins, but
        // the scale was 0 then and is 0 now, so the state's 2 stands. In the old state three
        // entries differ from then, yet with no record to compare against the state's values
        // stand.
        KeptSettings want;
        bool size_kept;
    } cases[] = {
        {"nothing edited", then, true, {Layout::Side, 2, Scaling::Whole, false}, true},
        {"the layout edited",
         {Layout::Large, 0, Scaling::Auto, false},
         true,
         {Layout::Large, 2, Scaling::Whole, false},
         false},
        {"the scale edited",
         {Layout::Stacked, 3, Scaling::Auto, false},
         true,
         {Layout::Side, 3, Scaling::Whole, false},
         false},
        {"the scaling edited",
         {Layout::Stacked, 0, Scaling::Fit, false},
         true,
         {Layout::Side, 2, Scaling::Fit, false},
         true},
        {"fullscreen edited",
         {Layout::Stacked, 0, Scaling::Auto, true},
         true,
         {Layout::Side, 2, Scaling::Whole, true},
         true},
        {"an old state",
         {Layout::Large, 3, Scaling::Fit, false},
         false,
         {Layout::Side, 2, Scaling::Whole, false},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = window_state_text(left);
        // Cuts the text at the comment that heads the recorded settings, so this must match the
        // wording window_state_text writes. If it did not, find would return npos, the record
        // would stay in, and the old state case would fail with the configuration's Large layout.
        if (!c.recorded) text = text.substr(0, text.find("# What the configuration file said"));
        WindowConfig config;
        config.layout = c.now.layout;
        config.scale = c.now.scale;
        config.scaling = c.now.scaling;
        config.fullscreen = c.now.fullscreen;
        // The config holds its values twice: the live settings, which the state may overwrite, and
        // this copy of what the file says, which is compared with the record. Both start from now.
        config.configured = c.now;
        apply_window_state(parse_window_state(text), &config);
        EXPECT_EQ(config.layout, c.want.layout);
        EXPECT_EQ(config.scale, c.want.scale);
        EXPECT_EQ(config.scaling, c.want.scaling);
        EXPECT_EQ(config.fullscreen, c.want.fullscreen);
        EXPECT_EQ(config.window_size.w, c.size_kept ? 1440 : 0);
    }
}

// A state file written before the configuration was recorded in it (and
// without the scaling and the place) still reads.
TEST(WindowState, OldFilesStillRead) {
    WindowConfig config;
    apply_window_state(parse_window_state("# How the window was left; written by glimby-pixel as it ends.\n"
                                          "[window]\nlayout = side\nscale = 1\nwidth = 1000\nheight = 600\n"
                                          "fullscreen = no\n"),
                       &config);
    EXPECT_EQ(config.layout, Layout::Side);
    EXPECT_EQ(config.scale, 1);
    EXPECT_EQ(config.window_size.w, 1000);
    EXPECT_EQ(config.window_size.h, 600);
    EXPECT_FALSE(config.has_position);
}

TEST(WindowState, SavedByAtomicReplace) {
    char dir[] = "/tmp/glimby-state-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // Neither new nor glimby-pixel exists yet, so the first save has to create the directories
    // above the file.
    const std::string path = std::string(dir) + "/new/glimby-pixel/window.ini";
    host::Error error;
    ASSERT_TRUE(save_window_state(path, "first\n", &error)) << error.message;
    // The second save meets an existing file and must replace its whole content.
    ASSERT_TRUE(save_window_state(path, "second\n", &error)) << error.message;
    std::ifstream in(path);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "second\n");
    // A directory in the way: an error.message, and the directory stays.
    const std::string blocked = std::string(dir) + "/blocked.ini";
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    EXPECT_FALSE(save_window_state(blocked, "x\n", &error));
    // The message has to name the path, so that the player can tell which file could not be
    // written.
    EXPECT_NE(error.message.find(blocked), std::string::npos) << error.message;
    struct stat st;
    EXPECT_EQ(stat(blocked.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // With -A the listing includes names that begin with a dot, so a hidden temporary file would
    // show. The output goes one level up, outside the listed directory, or it would list itself.
    std::system(("ls -A " + std::string(dir) + "/new/glimby-pixel > " + dir + "/listing").c_str());
    std::ifstream listing(std::string(dir) + "/listing");
    std::string names((std::istreambuf_iterator<char>(listing)), std::istreambuf_iterator<char>());
    EXPECT_EQ(names, "window.ini\n") << "no temporary file left";
    std::system(("rm -rf " + std::string(dir)).c_str());
}

}  // namespace
