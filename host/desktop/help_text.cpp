/*
 * Builds the texts of the help, the pause screen, a question and the viewer's key hint. The help
 * and the pause screen read names from the Bindings at each call, so a changed binding shows the
 * next time, while the hint takes its keys from the fixed action table. All three pages end in
 * wrapped, which fits their lines to the given columns. key_names and button_names also serve the
 * controls page and the writing of the configuration file, so their format matters beyond these
 * texts.
 */
#include "host/desktop/help_text.h"

#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>

#include "host/common/input/actions.h"
#include "host/desktop/key_map.h"
#include "host/desktop/overlay.h"

namespace host {

namespace {

// Text that fills the column is not cut but gets one blank, so the next column stands apart: 22
// characters at width 22 give 23.
std::string padded(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// Other code compares against the dash: help_lines drops it before an Alt key, and names in
// config_edit.cpp turns it into empty text. Change it in all three places together.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text.empty() ? "-" : text;
}

// The viewer's moves in groups, each by the first key of its moves ("[ ]"),
// the tenths as "0-9".
struct HintGroup {
    // A range over the Action values with both ends included, so the order of the enum decides
    // which keys a group shows.
    Action first, last;
    const char* words;
};
constexpr HintGroup hint_groups[] = {
    {Action::ViewerPlay, Action::ViewerPlay, "play/pause"},
    {Action::ViewerBack, Action::ViewerForward, "frame"},
    {Action::ViewerSkipBack, Action::ViewerSkipForward, "10 s"},
    {Action::ViewerSlower, Action::ViewerFaster, "speed"},
    {Action::ViewerFirst, Action::ViewerTenth9, "or the bar: seek"},
};

void add_key(std::string* keys, const std::string& key) {
    if (!keys->empty()) {
        keys->push_back(' ');
    }
    keys->append(key);
}

}  // namespace

std::string viewer_key_hint() {
    std::string line;
    for (const HintGroup& group : hint_groups) {
        std::string keys;
        if (group.first == group.last) {
            for (const char* key : action_row(group.first).desktop_keys) {
                if (key != nullptr) {
                    add_key(&keys, key);
                }
            }
        }
        // A range shows one key per action, the first. Each action reached here needs one, as
        // nothing looks for null.
        for (int i = static_cast<int>(group.first); group.first != group.last && i <= static_cast<int>(group.last);
             i++) {
            // The tenths become one item from the first keys of ViewerTenth0 and ViewerTenth9. The
            // break skips the rest of the range, so nothing that should show may follow
            // ViewerTenth0 in the group.
            if (static_cast<Action>(i) == Action::ViewerTenth0) {
                add_key(&keys, std::string(action_row(Action::ViewerTenth0).desktop_keys[0]) + "-" +
                                   action_row(Action::ViewerTenth9).desktop_keys[0]);
                break;
            }
            add_key(&keys, action_row(static_cast<Action>(i)).desktop_keys[0]);
        }
        if (!line.empty()) {
            line.append("  ");
        }
        line.append(keys).append(" ").append(group.words);
    }
    return line;
}

std::string key_names(const Bindings& bindings, Action action) {
    std::vector<std::string> names;
    for (int32_t code : bindings.keys[static_cast<int>(action)]) {
        names.push_back(key_name(code));
    }
    return joined(names);
}

std::string button_names(const Bindings& bindings, Action action) {
    std::vector<std::string> names;
    for (int button : bindings.buttons[static_cast<int>(action)]) {
        names.push_back(button_name(static_cast<SDL_GameControllerButton>(button)));
    }
    return joined(names);
}

std::vector<std::string> help_lines(const Bindings& bindings, const std::string& save_dir,
                                    const std::string& screenshot_dir, const std::string& pacing, int columns) {
    constexpr size_t name_width = 22, key_width = 22;
    // Three columns where they fit; else each action on a line of its own,
    // wrapped.
    const bool table = columns >= static_cast<int>(name_width + key_width) + 18;
    // SDL names a pad's face buttons by where they are, not by their
    // labels: the handheld's A is the pad's b.
    const std::string by_place = "Pad buttons by place: a south, b east";
    std::vector<std::string> lines = {"Glimby Pixel: the controls"};
    // In the narrow form an empty part leaves no stray separator: "ZL, ZR" with pad text alone
    // reads "ZL, ZR: pad triggers too".
    const auto row = [&](const std::string& name, const std::string& keys, const std::string& pad) {
        if (table) {
            lines.push_back(padded(name, name_width) + padded(keys, key_width) + pad);
        } else {
            lines.push_back(name + ": " + keys + (pad.empty() ? "" : (keys.empty() ? "pad " : "; pad ") + pad));
        }
    };
    if (table) {
        lines.push_back(padded("", name_width) + padded("Keyboard", key_width) + "Pad (by place)");
    } else {
        lines.push_back(by_place);
    }
    for (int i = 0; i < action_count; i++) {
        const Action action = static_cast<Action>(i);
        if (action == Action::Pause) {
            lines.push_back("");
        }
        std::string keys = key_names(bindings, action);
        // The keys with Alt go by the first, which the rest are like.
        if (i >= first_shell_action && action_row(action).desktop_alt_keys[0] != nullptr) {
            // With no plain key bound the dash goes, so the row reads "Alt+K" and not "-, Alt+K".
            // The table's name passes through SDL's key code so that key_name words it like the
            // bound keys.
            keys = (keys == "-" ? "" : keys + ", ") + "Alt+" +
                   key_name(SDL_GetKeyFromName(action_row(action).desktop_alt_keys[0]));
        }
        row(action_label(action), keys, button_names(bindings, action));
    }
    row("Circle Pad, C-stick", "", "left, right stick");
    row("ZL, ZR", "", "triggers too");
    row("Stylus", "left mouse button or a finger on the bottom screen", "");
    row("Pad pointer", "", "right stick moves it, right trigger touches");
    row("Quit", "START, then START again (or close the window)", "");
    // While watching, the viewer takes the keys, and the pause's play and
    // pause the run.
    lines.push_back("While watching: " + viewer_key_hint() + "; " + key_names(bindings, Action::Pause) +
                    " play/pause too");
    lines.push_back("");
    lines.push_back(pacing.empty() ? "" : pacing);
    lines.push_back("Highscore:   " + (save_dir.empty() ? std::string("not kept") : save_dir));
    lines.push_back("Screenshots: " + (screenshot_dir.empty() ? std::string("nowhere") : screenshot_dir));
    return wrapped(lines, columns);
}

// Pause alone is shown with its pad button; the other actions name their keys, and one without a
// key shows a dash.
std::vector<std::string> pause_lines(const Bindings& bindings, int columns) {
    return wrapped(
        {
            "Paused",
            "",
            "Resume: " + key_names(bindings, Action::Pause) + " (pad: " + button_names(bindings, Action::Pause) + ")",
            "or a click on the window",
            "One frame: " + key_names(bindings, Action::FrameAdvance),
            "Fast, slow (held): " + key_names(bindings, Action::FastForward) + "; " +
                key_names(bindings, Action::SlowMotion),
            "Quit: START twice, or close the window",
            "Help: " + key_names(bindings, Action::Help) + "; controls: " + key_names(bindings, Action::Controls),
        },
        columns);
}

// The closing words are fixed, so whoever shows the question has to take a click, and any key that
// is no answer, as going back.
std::vector<std::string> question_lines(const std::string& question, int columns) {
    return wrapped({question, "", "Any other key, or a click: back to the game"}, columns);
}

}  // namespace host
