/*
 * Builds the page's help as one flat list, in the order touch, keyboard and mouse, gamepad, then
 * watching. Every row goes through a helper that drops those without a control and merges
 * neighbours with the same meaning, so the order of the tables shapes the result. The gamepad's
 * text is a single row, gathered from the pad controls of both tables.
 */
#include "host/common/input/help_rows.h"

#include <cstring>

#include "host/common/input/actions.h"
#include "host/common/input/handheld_keys.h"

namespace host {

namespace {

// The handheld's keys the page has touch buttons for (index.html).
constexpr Action touch_keys[] = {Action::A, Action::B, Action::X, Action::Y, Action::Select, Action::Start};

// Stops at the first null or at count: "Escape" and "p" give "Escape, P". A list with no keys
// gives an empty text, which add() then drops.
std::string joined(const char* const* keys, int count) {
    std::string text;
    for (int i = 0; i < count && keys[i] != nullptr; i++) {
        text += (text.empty() ? "" : ", ") + browser_key_label(keys[i]);
    }
    return text;
}

// Rows in a row's order; one after another with the same words are one row
// (the viewer's tenths).
void add(std::vector<HelpRow>* rows, HelpFor who, const std::string& control, const std::string& does) {
    if (control.empty()) {
        return;
    }
    // Only the row just before is compared, so rows with the same words merge only when they are
    // neighbours.
    if (!rows->empty() && rows->back().who == who && rows->back().does == does) {
        rows->back().control += ", " + control;
        return;
    }
    rows->push_back({who, control, does});
}

// The last word of a text, and what comes before it.
std::string last_word(const std::string& text) { return text.substr(text.rfind(' ') + 1); }
// A text without a space comes back whole, so pad_text() checks for a space before it shortens
// anything.
std::string before_last_word(const std::string& text) { return text.substr(0, text.rfind(' ')); }

std::string pad_text() {
    std::string text;
    const auto add_place = [&text](const PadControl& pad, const std::string& label) {
        if (pad.kind == PadControl::Kind::None) {
            return;
        }
        std::string place = pad_place(pad);
        std::string does = label;
        // A stick's four ways are one stick ("left stick: Circle Pad").
        if (pad.kind == PadControl::Kind::Axis && last_word(place) == last_word(does) &&
            place.find(' ') != place.npos && does.find(' ') != does.npos) {
            place = before_last_word(place);
            does = before_last_word(does);
        }
        const std::string entry = place == does ? place : place + ": " + does;
        // Once shortened, the directions of one stick give the same entry, and only the first is
        // added.
        if (text.find(entry) == std::string::npos) {
            text += (text.empty() ? "" : "; ") + entry;
        }
    };
    for (const HandheldKey& key : handheld_keys) {
        add_place(key.pad, key.help_label);
    }
    for (const ActionRow& row : action_rows) {
        if ((row.hosts & in_page) != 0) {
            add_place(row.pad, row.label);
        }
    }
    // pad_pointer.h
    return "by place: " + text + "; with the pad pointer on, the right stick moves it and the right trigger touches";
}

}  // namespace

// The key must not be null. "ArrowUp" loses its first five letters and becomes "Up"; only a lone
// letter is put in upper case, so longer names stay as they are.
std::string browser_key_label(const char* key) {
    if (std::strcmp(key, " ") == 0) {
        return "Space";
    }
    if (std::strncmp(key, "Arrow", 5) == 0) {
        return key + 5;
    }
    if (key[0] >= 'a' && key[0] <= 'z' && key[1] == '\0') {
        return std::string(1, static_cast<char>(key[0] - 'a' + 'A'));
    }
    return key;
}

std::vector<HelpRow> page_help_rows() {
    std::vector<HelpRow> rows;
    // What a finger does (stylus.h, and a tap on the top screen is A).
    add(&rows, HelpFor::Touch, "Tap the top screen", "A");
    add(&rows, HelpFor::Touch, "The touch screen", "the stylus");
    for (const Action key : touch_keys) {
        // The cast is a valid index because the touch keys are all among the handheld's keys,
        // whose numbers are also their rows.
        add(&rows, HelpFor::Touch, handheld_keys[static_cast<int>(key)].config_name, action_label(key));
    }
    for (const ActionRow& row : action_rows) {
        if ((row.hosts & in_page) != 0 && row.touch != nullptr) {
            add(&rows, HelpFor::Touch, row.touch, row.label);
        }
    }
    for (int i = 0; i < bindable_key_count; i++) {
        add(&rows, HelpFor::Keys, joined(handheld_keys[i].browser_keys, 3), handheld_keys[i].help_label);
    }
    for (const ActionRow& row : action_rows) {
        // Actions with no browser key, such as fullscreen, give an empty text here and get no row.
        if ((row.hosts & in_page) != 0 && (row.modes & (while_playing | while_pointing)) != 0) {
            add(&rows, HelpFor::Keys, joined(row.browser_keys, 3), row.label);
        }
    }
    add(&rows, HelpFor::Keys, "Mouse, pen", "on the top screen A, on the touch screen the stylus");
    add(&rows, HelpFor::All, "Gamepad", pad_text());
    for (const ActionRow& row : action_rows) {
        // Equality, not a bit test: actions that also work while playing were listed above and are
        // not repeated for watching.
        if ((row.hosts & in_page) != 0 && row.modes == while_watching) {
            std::string keys = joined(row.browser_keys, 3);
            // While watching, the pause's keys play and pause the run.
            if (row.action == as_watched(Action::Pause, while_watching)) {
                // Makes the play row read "K, Space, Escape, P".
                keys += ", " + joined(action_row(Action::Pause).browser_keys, 3);
            }
            add(&rows, HelpFor::Watching, keys, row.label);
        }
    }
    return rows;
}

}  // namespace host
