// What the window is opened with: the defaults, then the configuration
// file, the state the last run left, and the command line over them; or a
// test's choices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/input/actions.h"

namespace host {

enum class Layout { Stacked, Side, Large };

// How the screens fill the window: the largest whole-number scale; all the
// room there is with sharp pixels (whole-number scaling up, smooth scaling
// down the rest of the way); or, automatically, whole numbers where they
// use most of the room and all of it otherwise.
enum class Scaling { Auto, Whole, Fit };

// Presenting each frame at the display's refresh (one game frame per
// refresh) or on the game's own clock.
enum class Vsync { Auto, On, Off };

// What a key or a gamepad button does in the window: a handheld button,
// or one of the shell's actions (host/common/input/actions.h); the
// configuration file binds the first action_count of them.

// The keys (SDL keycodes) and gamepad buttons (SDL game-controller buttons)
// bound to each action; several may share one action, and an action may
// have none.
struct Bindings {
    std::vector<int32_t> keys[action_count];
    std::vector<int> buttons[action_count];
};

// The defaults: the handheld's letters on the same keys, Space as A, Enter
// as START, Escape and P pausing; the pad's buttons where the handheld has
// them, the guide button pausing.
Bindings default_bindings();

struct WindowSize {
    int w, h;
};

// What the window state keeps that the configuration file sets too.
struct KeptSettings {
    Layout layout = Layout::Stacked;
    int scale = 0;  // screen pixels to window pixels (window_settings.h); 0: the largest that fits
    Scaling scaling = Scaling::Auto;
    bool fullscreen = false;
    bool operator==(const KeptSettings&) const = default;
};

// Fast-forward runs this many frames for one at the normal pace; 0 as many
// as the machine can.
constexpr int unlimited_rate = 0;

struct WindowConfig {
    Layout layout = Layout::Stacked;
    int scale = 0;  // screen pixels to window pixels (window_settings.h); 0: the largest that fits
    Scaling scaling = Scaling::Auto;
    bool fullscreen = false;
    bool pause_on_focus_loss = true;  // and on minimising
    // START during live play first asks whether to quit.
    bool confirm_quit = true;
    int fast_forward_rate = 3;
    // Slow motion's pace, in hundredths of the normal one.
    int slow_motion_percent = 50;
    Vsync vsync = Vsync::Auto;
    Bindings bindings = default_bindings();
    // The configuration file, for the controls page to write; empty for
    // none.
    std::string config_file;
    // Where gamecontrollerdb.txt is looked for; empty for nowhere.
    std::string config_dir;
    // Where the highscore is kept, for the help; empty when it is not.
    std::string save_dir;
    // The pictures folder user-dirs.dirs names (screenshot.h), read once.
    std::string named_pictures;
    // The size and place the window was left at; {0, 0} for the size that
    // follows from the layout and scale, no place for the desktop's choice.
    WindowSize window_size{0, 0};
    bool has_position = false;
    int x = 0, y = 0;
    // Where the window's state is written as it closes; empty for nowhere.
    std::string state_file;
    // Where the best run is kept, for the key that watches it; empty when
    // runs are not kept.
    std::string best_run;
    // What the configuration file said of the settings the state keeps, for
    // the state to remember.
    KeptSettings configured;
};

}  // namespace host
