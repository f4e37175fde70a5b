// What the player's keys and buttons do beyond the handheld's keys, once
// for every host: each action's name (in the window's configuration file,
// and the page's id for it), its label in the help, the keys that do it by
// default in the desktop window (SDL's names) and in the page
// (KeyboardEvent.key), the pad button that does it, and where it is: in
// which host, and while playing, watching or moving the pad pointer. This
// and the handheld's keys (handheld_keys.h) are the only places a key or a
// button is bound to anything; the window's configuration file overrides
// the defaults.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/common/input/pad_map.h"

namespace host {

// The handheld's bindable keys first, in the key table's order, so that
// the window binds them and its own actions alike; then the actions the
// configuration file binds; then the ones it does not.
enum class Action : uint8_t {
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
    Controls,
    Layout,
    Scaling,
    Fullscreen,
    Screenshot,
    FrameAdvance,
    FastForward,
    SlowMotion,
    Pointer,
    WatchBest,
    CopyLink,
    SaveState,
    LoadState,
    Rewind,
    LeavePractice,
    // Not in the configuration file: the answer to START's question, the
    // page's touch buttons shown or hidden, the pad pointer's moves by key, and
    // the viewer's moves, as in every video player.
    Quit,
    TouchButtons,
    PointerUp,
    PointerDown,
    PointerLeft,
    PointerRight,
    PointerTouch,
    ViewerPlay,
    ViewerBack,
    ViewerForward,
    ViewerSkipBack,
    ViewerSkipForward,
    ViewerSlower,
    ViewerFaster,
    ViewerFirst,
    ViewerLast,
    ViewerTenth0,
    ViewerTenth1,
    ViewerTenth2,
    ViewerTenth3,
    ViewerTenth4,
    ViewerTenth5,
    ViewerTenth6,
    ViewerTenth7,
    ViewerTenth8,
    ViewerTenth9,
};
// The actions the configuration file binds, from the first.
constexpr int action_count = static_cast<int>(Action::LeavePractice) + 1;
constexpr int all_action_count = static_cast<int>(Action::ViewerTenth9) + 1;
// The first action that is no handheld key.
constexpr int first_shell_action = static_cast<int>(Action::Pause);

// Where an action is, as bits: the hosts, and the modes in which its keys
// do it. Pointing is the pad pointer switched on while playing: its keys
// go before the handheld's.
enum : uint8_t { in_window = 1, in_page = 2 };
// Asking is START's question standing (question.h), playing or watching:
// its keys answer it.
enum : uint8_t { while_playing = 1, while_watching = 2, while_pointing = 4, while_asking = 8 };

struct ActionRow {
    Action action;
    const char* name;
    const char* label;
    // Null after the last.
    const char* desktop_keys[3];
    const char* browser_keys[3];
    PadControl pad;
    uint8_t hosts;
    uint8_t modes;
    // Whether a key held down does it again at the keyboard's repeat.
    bool repeats;
    // What the page's touch controls have for it, for the help; null for
    // none.
    const char* touch;
    // Keys that do it with Alt held in the window, by SDL's names, whatever
    // the bindings (Alt+Return for fullscreen, as in most games); null after
    // the last.
    const char* desktop_alt_keys[3] = {};
};

// Every action that is no handheld key, in Action's order from Pause.
extern const ActionRow action_rows[all_action_count - first_shell_action];

constexpr PadControl no_pad = {PadControl::Kind::None, PadButton::South, PadAxis::LeftX, 0};

// The row of an action that is no handheld key.
const ActionRow& action_row(Action action);
// The name and label of any action: the handheld's keys by their
// configuration names and help labels.
const char* action_name(Action action);
const char* action_label(Action action);
// The action of a name, in any case; false for none.
bool action_for_name(std::string_view name, Action* out);
// Whether the action is one in that host and mode.
bool action_in(Action action, uint8_t host, uint8_t mode);

// While watching, the pause plays and pauses the run, so that whatever
// pauses the window or the page (as bound) pauses the run, not the host.
constexpr Action as_watched(Action action, uint8_t mode) {
    return action == Action::Pause && mode == while_watching ? Action::ViewerPlay : action;
}

// A browser's key as the tables name it: a letter in lower case, whatever
// Shift or Caps Lock made of it.
std::string browser_key_folded(std::string_view key);
// The page's action of a browser key (KeyboardEvent.key) in a mode, by the
// defaults; false for none.
bool action_of_browser_key(std::string_view key, uint8_t mode, Action* out);
// The action of a pad button in a host and mode, by the defaults; false
// for none.
bool action_of_pad_button(PadButton button, uint8_t host, uint8_t mode, Action* out);

}  // namespace host
