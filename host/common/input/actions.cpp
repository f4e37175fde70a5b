/*
 * Holds the table of the actions that are no handheld key, and the lookups that go from an action
 * to its name, label or place, and from a name, browser key or pad button back to an action. An
 * action's number selects its row directly: low numbers index the handheld's key table, the rest
 * index this one after subtracting the first shell action. Both tables must therefore keep the
 * order of the Action enum. Key and button lookups scan the rows from the top, filter by host and
 * mode, and pass the result through as_watched().
 */
#include "host/common/input/actions.h"

#include <strings.h>

#include <string>

#include "host/common/input/handheld_keys.h"

namespace host {

namespace {

// The lengths are compared first because a string_view need not end in a null, and because
// strncasecmp over the name's length alone would accept a prefix, "pau" for "pause". A null known
// name matches nothing.
bool same_name(std::string_view name, const char* known) {
    return known != nullptr && name.size() == std::char_traits<char>::length(known) &&
           strncasecmp(name.data(), known, name.size()) == 0;
}

constexpr uint8_t both = in_window | in_page;
constexpr uint8_t any_run = while_playing | while_watching;
// 0 is the run's first frame, 5 half way.
constexpr ActionRow tenth(Action action, const char* name, const char* digit) {
    return {action, name, "Seek by tenths of the run", {digit}, {digit}, no_pad, both, while_watching, false, nullptr};
}

}  // namespace

// The page's keys follow the window's: the pause on Escape and P, the
// help on F1. The page has no keys for what only the window does, and T
// turns its pad pointer on, whose keys are the arrows and Space, as the
// right stick and the right trigger are a pad's. While watching, the game's
// keys (Space, the arrows) reach no game, so the viewer takes them; the
// pause keys play and pause the run (as_watched()).
const ActionRow action_rows[all_action_count - first_shell_action] = {
    {Action::Pause,
     "pause",
     "Pause / resume",
     {"Escape", "P"},
     {"Escape", "p"},
     pad_button(PadButton::Guide),
     both,
     any_run,
     false,
     "\u2759\u2759"},
    {Action::Help, "help", "This help", {"F1"}, {"F1"}, no_pad, both, any_run, false, "?"},
    {Action::Controls, "controls", "Change the controls", {"F2"}, {}, no_pad, in_window, any_run, false, nullptr},
    {Action::Layout, "layout", "Layout", {"F10"}, {}, no_pad, in_window, any_run, false, nullptr},
    {Action::Scaling, "scaling", "Scaling", {"F9"}, {}, no_pad, in_window, any_run, false, nullptr},
    {Action::Fullscreen,
     "fullscreen",
     "Fullscreen",
     {"F11"},
     {},
     no_pad,
     both,
     any_run,
     false,
     nullptr,
     {"Return", "Keypad Enter"}},
    {Action::Screenshot, "screenshot", "Screenshot", {"F12"}, {}, no_pad, in_window, any_run, false, nullptr},
    {Action::FrameAdvance,
     "frame_advance",
     "One frame (paused)",
     {"."},
     {},
     no_pad,
     in_window,
     while_playing,
     false,
     nullptr},
    {Action::FastForward, "fast_forward", "Fast (held)", {"Tab"}, {}, no_pad, in_window, while_playing, false, nullptr},
    {Action::SlowMotion,
     "slow_motion",
     "Slow (held)",
     {"Left Shift"},
     {},
     no_pad,
     in_window,
     while_playing,
     false,
     nullptr},
    {Action::Pointer,
     "pointer",
     "Pad pointer on/off",
     {},
     {"t"},
     pad_button(PadButton::RightStick),
     both,
     while_playing | while_pointing,
     false,
     nullptr},
    {Action::WatchBest,
     "watch_best",
     "Watch the best run",
     {"W"},
     {},
     no_pad,
     in_window,
     while_playing,
     false,
     nullptr},
    {Action::CopyLink, "copy_link", "Copy the best run's link", {"C"}, {}, no_pad, in_window, any_run, false, nullptr},
    {Action::SaveState,
     "save_state",
     "Save state (practice)",
     {"F5"},
     {},
     no_pad,
     in_window,
     while_playing,
     false,
     nullptr},
    {Action::LoadState,
     "load_state",
     "Load state (practice)",
     {"F7"},
     {},
     no_pad,
     in_window,
     while_playing,
     false,
     nullptr},
    {Action::Rewind, "rewind", "Rewind (held; practice)", {"F6"}, {}, no_pad, in_window, while_playing, false, nullptr},
    {Action::LeavePractice,
     "leave_practice",
     "Leave practice",
     {"F8"},
     {},
     no_pad,
     in_window,
     while_playing,
     false,
     nullptr},
    // In the window Enter answers START's question too, whatever START is
    // bound to; in the page its Quit button, shown with the question, does.
    {Action::Quit,
     "quit",
     "Quit (the question's answer)",
     {"Return", "Keypad Enter"},
     {},
     no_pad,
     both,
     while_asking,
     false,
     nullptr},
    {Action::TouchButtons,
     "touch_buttons",
     "Hide or show the touch buttons",
     {},
     {},
     no_pad,
     in_page,
     any_run,
     false,
     "The round button"},
    {Action::PointerUp,
     "pointer_up",
     "Pad pointer up",
     {},
     {"ArrowUp"},
     no_pad,
     in_page,
     while_pointing,
     false,
     nullptr},
    {Action::PointerDown,
     "pointer_down",
     "Pad pointer down",
     {},
     {"ArrowDown"},
     no_pad,
     in_page,
     while_pointing,
     false,
     nullptr},
    {Action::PointerLeft,
     "pointer_left",
     "Pad pointer left",
     {},
     {"ArrowLeft"},
     no_pad,
     in_page,
     while_pointing,
     false,
     nullptr},
    {Action::PointerRight,
     "pointer_right",
     "Pad pointer right",
     {},
     {"ArrowRight"},
     no_pad,
     in_page,
     while_pointing,
     false,
     nullptr},
    {Action::PointerTouch,
     "pointer_touch",
     "Pad pointer touches (held)",
     {},
     {" "},
     no_pad,
     in_page,
     while_pointing,
     false,
     nullptr},
    {Action::ViewerPlay,
     "viewer_play",
     "Play / pause",
     {"K", "Space"},
     {"k", " "},
     no_pad,
     both,
     while_watching,
     false,
     nullptr},
    {Action::ViewerBack,
     "viewer_back",
     "A frame back",
     {",", "Left"},
     {",", "ArrowLeft"},
     no_pad,
     both,
     while_watching,
     true,
     nullptr},
    {Action::ViewerForward,
     "viewer_forward",
     "A frame forward",
     {".", "Right"},
     {".", "ArrowRight"},
     no_pad,
     both,
     while_watching,
     true,
     nullptr},
    {Action::ViewerSkipBack,
     "viewer_skip_back",
     "10 seconds back",
     {"["},
     {"["},
     no_pad,
     both,
     while_watching,
     false,
     nullptr},
    {Action::ViewerSkipForward,
     "viewer_skip_forward",
     "10 seconds forward",
     {"]"},
     {"]"},
     no_pad,
     both,
     while_watching,
     false,
     nullptr},
    {Action::ViewerSlower,
     "viewer_slower",
     "Slower",
     {"-", "Keypad -"},
     {"-"},
     no_pad,
     both,
     while_watching,
     false,
     nullptr},
    {Action::ViewerFaster,
     "viewer_faster",
     "Faster",
     {"=", "+", "Keypad +"},
     {"=", "+"},
     no_pad,
     both,
     while_watching,
     false,
     nullptr},
    {Action::ViewerFirst,
     "viewer_first",
     "The first frame",
     {"Home"},
     {"Home"},
     no_pad,
     both,
     while_watching,
     false,
     nullptr},
    {Action::ViewerLast,
     "viewer_last",
     "The last frame",
     {"End"},
     {"End"},
     no_pad,
     both,
     while_watching,
     false,
     nullptr},
    tenth(Action::ViewerTenth0, "viewer_tenth_0", "0"),
    tenth(Action::ViewerTenth1, "viewer_tenth_1", "1"),
    tenth(Action::ViewerTenth2, "viewer_tenth_2", "2"),
    tenth(Action::ViewerTenth3, "viewer_tenth_3", "3"),
    tenth(Action::ViewerTenth4, "viewer_tenth_4", "4"),
    tenth(Action::ViewerTenth5, "viewer_tenth_5", "5"),
    tenth(Action::ViewerTenth6, "viewer_tenth_6", "6"),
    tenth(Action::ViewerTenth7, "viewer_tenth_7", "7"),
    tenth(Action::ViewerTenth8, "viewer_tenth_8", "8"),
    tenth(Action::ViewerTenth9, "viewer_tenth_9", "9"),
};

// Pause is 14 and takes row 0, Help is 15 and takes row 1. A row added out of the enum's order
// would shift every lookup after it, and a handheld key passed here would give a negative index,
// so callers test for those first.
const ActionRow& action_row(Action action) { return action_rows[static_cast<int>(action) - first_shell_action]; }

const char* action_name(Action action) {
    const int index = static_cast<int>(action);
    if (index < first_shell_action) {
        // The first 14 actions, A to DRight, match the first 14 rows of the key table one for one,
        // and those rows all have a configuration name.
        return handheld_keys[index].config_name;
    }
    return action_row(action).name;
}

const char* action_label(Action action) {
    const int index = static_cast<int>(action);
    return index < first_shell_action ? handheld_keys[index].help_label : action_row(action).label;
}

// Tries every action in the enum's order, the handheld's keys first, including those the
// configuration file does not bind: "quit" is found too. When nothing matches, out is left
// untouched.
bool action_for_name(std::string_view name, Action* out) {
    for (int i = 0; i < all_action_count; i++) {
        if (same_name(name, action_name(static_cast<Action>(i)))) {
            *out = static_cast<Action>(i);
            return true;
        }
    }
    return false;
}

// Both arguments are bit sets, and one shared bit in each is enough: the pad pointer's switch has
// modes 1 and 4, so it is in while playing and while pointing.
bool action_in(Action action, uint8_t host, uint8_t mode) {
    if (static_cast<int>(action) < first_shell_action) {
        // The handheld's keys have no row with hosts or modes: they belong to every host, and only
        // to playing.
        return (mode & while_playing) != 0;
    }
    const ActionRow& row = action_row(action);
    return (row.hosts & host) != 0 && (row.modes & mode) != 0;
}

std::string browser_key_folded(std::string_view key) {
    std::string folded(key);
    // Only a single ASCII letter is folded. "P" becomes "p", while longer names such as "F1" or
    // "ArrowUp" must keep their capitals to match the table, and a character of several UTF-8
    // bytes passes through unchanged.
    if (folded.size() == 1 && folded[0] >= 'A' && folded[0] <= 'Z') {
        folded[0] = static_cast<char>(folded[0] - 'A' + 'a');
    }
    return folded;
}

// Searches only the shell's actions; the handheld's own browser keys are not looked at. Several
// keys stand in more than one row, so the mode decides: Space touches with the pad pointer while
// pointing, but plays or pauses while watching. If a mode has bits for both, the earlier row wins.
// When nothing matches, out is left untouched.
bool action_of_browser_key(std::string_view key, uint8_t mode, Action* out) {
    const std::string folded = browser_key_folded(key);
    for (const ActionRow& row : action_rows) {
        if ((row.hosts & in_page) == 0 || (row.modes & mode) == 0) {
            continue;
        }
        for (const char* name : row.browser_keys) {
            // Unused places in a row's key list are null and must be skipped before the
            // comparison. The result may differ from the row: "p" matches the pause row, which
            // becomes ViewerPlay when the mode is exactly while_watching, and stays Pause in a
            // mode with further bits.
            if (name != nullptr && folded == name) {
                *out = as_watched(row.action, mode);
                return true;
            }
        }
    }
    return false;
}

// Finds the first row in that host and mode bound to the button, with the same change of the pause
// while watching: Guide gives Pause while playing and ViewerPlay while watching.
bool action_of_pad_button(PadButton button, uint8_t host, uint8_t mode, Action* out) {
    for (const ActionRow& row : action_rows) {
        // The kind has to be tested as well as the button, because no_pad carries South as a
        // filler. Without that test, South would match the first row that has no pad control, such
        // as the help's.
        if ((row.hosts & host) != 0 && (row.modes & mode) != 0 && row.pad.kind == PadControl::Kind::Button &&
            row.pad.button == button) {
            *out = as_watched(row.action, mode);
            return true;
        }
    }
    return false;
}

}  // namespace host
