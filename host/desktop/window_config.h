// What the window is opened with: the defaults, then the configuration
// file, the state the last run left, and the command line over them; or a
// test's choices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class Layout { Stacked, Side, Large };

// How the screens fill the window: the largest whole-number scale, or all
// the room there is with sharp pixels (whole-number scaling up, smooth
// scaling down the rest of the way).
enum class Scaling { Whole, Fit };

// What a key or a gamepad button does in the window: a handheld button, or
// one of the window's own actions.
enum class Action {
    A,
    B,
    X,
    Y,
    L,
    R,
    ZL,
    ZR,
    Start,
    Select,
    DUp,
    DDown,
    DLeft,
    DRight,
    Pause,
    Help,
    Layout,
    Fullscreen,
    Screenshot,
    FrameAdvance,
    FastForward,
};
constexpr int action_count = static_cast<int>(Action::FastForward) + 1;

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

struct WindowConfig {
    Layout layout = Layout::Stacked;
    int scale = 2;  // screen pixels to window pixels (window_settings.h)
    Scaling scaling = Scaling::Whole;
    bool fullscreen = false;
    bool pause_on_focus_loss = true;  // and on minimising
    Bindings bindings = default_bindings();
    // Where gamecontrollerdb.txt is looked for; empty for nowhere.
    std::string config_dir;
    // Where the highscore is kept, for the help; empty when it is not.
    std::string save_dir;
    // The pictures folder user-dirs.dirs names (screenshot.h), read once.
    std::string named_pictures;
    // The size the window was left at, {0, 0} for the layout's size at the
    // scale.
    WindowSize window_size{0, 0};
    // Where the window's state is written as it closes; empty for nowhere.
    std::string state_file;
};

}  // namespace host
