// The table of actions beside the handheld's keys: every action named and
// labelled, found by its name in any case, and no key or pad button bound
// twice by default where both would be live at once.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "host/common/input/actions.h"
#include "host/common/input/handheld_keys.h"
#include "host/common/input/help_rows.h"

namespace {

using namespace host;

// Walks the whole Action range by number, so a new action without a name or label fails here.
// Names are compared in lower case because action_for_name ignores case: two names that differ
// only in case could not both be found.
TEST(Actions, EveryActionHasItsRowANameAndALabel) {
    std::set<std::string> names;
    for (int i = 0; i < all_action_count; i++) {
        const Action action = static_cast<Action>(i);
        // Only actions from first_shell_action on are looked up through action_row here; the ones
        // before it are checked for name and label alone.
        if (i >= first_shell_action) {
            EXPECT_EQ(static_cast<int>(action_row(action).action), i) << "the rows are in Action's order";
            EXPECT_NE(action_row(action).hosts, 0) << action_name(action);
            EXPECT_NE(action_row(action).modes, 0) << action_name(action);
        }
        // Stops the test on a null name, since building the std::string below from a null pointer
        // is undefined.
        ASSERT_NE(action_name(action), nullptr) << i;
        EXPECT_STRNE(action_name(action), "") << i;
        ASSERT_NE(action_label(action), nullptr) << action_name(action);
        EXPECT_STRNE(action_label(action), "") << action_name(action);
        std::string folded = action_name(action);
        for (char& c : folded) {
            // tolower is undefined for negative values other than EOF, which a plain char can
            // hold, hence the step through unsigned char.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_TRUE(names.insert(folded).second) << "two actions named " << folded;
    }
}

TEST(Actions, FoundByNameInAnyCase) {
    const struct {
        const char* name;
        Action action;
    } cases[] = {
        {"start", Action::Start},
        {"START", Action::Start},
        {"Frame_Advance", Action::FrameAdvance},
        {"pause", Action::Pause},
        {"VIEWER_PLAY", Action::ViewerPlay},
        {"viewer_tenth_9", Action::ViewerTenth9},
        {"dright", Action::DRight},
        {"quit", Action::Quit},
    };
    for (const auto& c : cases) {
        // None of the expected actions is A, so a lookup that returns true without writing its
        // result fails the comparison below.
        Action found = Action::A;
        ASSERT_TRUE(action_for_name(c.name, &found)) << c.name;
        EXPECT_EQ(found, c.action) << c.name;
    }
    // The name must match as a whole: "paus" and "viewer" are mere beginnings of real names, and
    // "pause " has a space too many.
    for (const char* unknown : {"", "paus", "pause ", "viewer", "CPAD_UP"}) {
        Action found = Action::A;
        EXPECT_FALSE(action_for_name(unknown, &found)) << '"' << unknown << '"';
    }
    // The round trip through every name shows that no action's name leads to another action.
    for (int i = 0; i < all_action_count; i++) {
        Action back = Action::A;
        ASSERT_TRUE(action_for_name(action_name(static_cast<Action>(i)), &back));
        EXPECT_EQ(static_cast<int>(back), i);
    }
}

// A mode's keys and pad buttons in one host: the handheld's while playing,
// and the actions'; pointing puts its own before the handheld's, so they
// are checked against the actions only.
std::map<std::string, std::string> bound_in(uint8_t host, uint8_t mode, bool desktop, bool pads, bool* twice) {
    // Maps each key or pad place to the name of the first row that claimed it. `twice` is only
    // ever set to true, so the caller has to start it at false.
    std::map<std::string, std::string> bound;
    const auto bind = [&](const std::string& what, const char* by) {
        // emplace leaves an existing entry alone, so on a clash `at` still holds the first owner
        // and the message can name both. The failure doesn't end the test, so one run reports
        // every clash.
        const auto [at, fresh] = bound.emplace(what, by);
        if (!fresh) {
            ADD_FAILURE() << what << " does " << at->second << " and " << by;
            *twice = true;
        }
    };
    const auto bind_row = [&](const char* const* keys, const PadControl& pad, const char* by) {
        if (pads) {
            if (pad.kind != PadControl::Kind::None) {
                bind(pad_place(pad), by);
            }
            return;
        }
        // A row has up to three keys, and a null ends the list early.
        for (int k = 0; k < 3 && keys[k] != nullptr; k++) {
            bind(keys[k], by);
        }
    };
    // Space shows why pointing leaves these out: in the page it is the handheld's A while playing
    // but PointerTouch while pointing, which would count as a clash.
    if (mode == while_playing) {
        for (int i = 0; i < bindable_key_count; i++) {
            const HandheldKey& key = handheld_keys[i];
            bind_row(desktop ? key.desktop_keys : key.browser_keys, key.pad, key.config_name);
        }
    }
    for (const ActionRow& row : action_rows) {
        // Modes are bits. Pointing also takes in the rows for playing, so a row marked
        // while_playing alone is live in both of these modes but not while watching.
        const bool live =
            mode == while_pointing ? (row.modes & (while_pointing | while_playing)) != 0 : (row.modes & mode) != 0;
        if ((row.hosts & host) != 0 && live) {
            bind_row(desktop ? row.desktop_keys : row.browser_keys, row.pad, row.name);
        }
    }
    return bound;
}

// Tries twelve combinations: two hosts, three modes, and keys or pad buttons. Keys and pad buttons
// go into separate maps and so can't clash with each other.
TEST(Actions, NoDefaultKeyOrButtonDoesTwoThingsInOneMode) {
    for (const uint8_t host : {in_window, in_page}) {
        for (const uint8_t mode : {while_playing, while_watching, while_pointing}) {
            for (const bool pads : {false, true}) {
                bool twice = false;
                const auto bound = bound_in(host, mode, host == in_window, pads, &twice);
                // The casts print numbers; a uint8_t would be streamed as a character.
                EXPECT_FALSE(twice) << "host " << int(host) << ", mode " << int(mode) << (pads ? ", pads" : ", keys");
                if (!pads) {
                    // Without any bindings the check for clashes would pass without having
                    // compared anything.
                    EXPECT_FALSE(bound.empty());
                }
            }
        }
    }
}

// The same key is tried in several modes because the mode decides the result: ArrowLeft moves the
// pointer while pointing, steps back while watching, and is no action while playing.
TEST(Actions, BrowserKeysAndPadButtonsFindTheirActions) {
    const struct {
        const char* key;
        uint8_t mode;
        bool found;
        Action action;
    } cases[] = {
        {"Escape", while_playing, true, Action::Pause},
        {"P", while_playing, true, Action::Pause},  // Shift or Caps Lock
        {"Escape", while_watching, true, Action::ViewerPlay},
        {"k", while_watching, true, Action::ViewerPlay},
        {" ", while_watching, true, Action::ViewerPlay},
        {" ", while_playing, false, Action::A},  // the handheld's A
        {" ", while_pointing, true, Action::PointerTouch},
        {"ArrowLeft", while_pointing, true, Action::PointerLeft},
        {"ArrowLeft", while_watching, true, Action::ViewerBack},
        {"ArrowLeft", while_playing, false, Action::A},
        {"t", while_pointing, true, Action::Pointer},
        {"F1", while_watching, true, Action::Help},
        {"5", while_watching, true, Action::ViewerTenth5},
        {"5", while_playing, false, Action::A},
        {"Enter", while_watching, false, Action::A},
        {"F12", while_playing, false, Action::A},  // the window's only
    };
    for (const auto& c : cases) {
        Action found = Action::A;
        EXPECT_EQ(action_of_browser_key(c.key, c.mode, &found), c.found) << c.key << " in mode " << int(c.mode);
        // Where nothing is to be found, the action in the table is only a filler and isn't
        // compared.
        if (c.found) {
            EXPECT_EQ(found, c.action) << c.key << " in mode " << int(c.mode);
        }
    }
    Action found = Action::A;
    EXPECT_TRUE(action_of_pad_button(PadButton::Guide, in_page, while_playing, &found));
    EXPECT_EQ(found, Action::Pause);
    EXPECT_TRUE(action_of_pad_button(PadButton::RightStick, in_window, while_playing, &found));
    EXPECT_EQ(found, Action::Pointer);
    // A button that belongs to the handheld is not reported as an action, just as Space isn't
    // while playing.
    EXPECT_FALSE(action_of_pad_button(PadButton::Start, in_page, while_playing, &found)) << "START is the handheld's";
}

// The page's help: every key and touch control the page has, with its label.
TEST(Actions, PageHelpListsEveryPageKeyAndTouchControl) {
    const std::vector<HelpRow> rows = page_help_rows();
    // A row counts only if all three fields match exactly; its position in the list doesn't
    // matter.
    const auto has = [&rows](HelpFor who, const std::string& control, const std::string& does) {
        for (const HelpRow& row : rows) {
            if (row.who == who && row.control == control && row.does == does) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has(HelpFor::Keys, "A, Space", "A"));
    EXPECT_TRUE(has(HelpFor::Keys, "Enter", "START (ends the game)"));
    EXPECT_TRUE(has(HelpFor::Keys, "Up", "D-pad up"));
    EXPECT_TRUE(has(HelpFor::Keys, "Escape, P", "Pause / resume"));
    EXPECT_TRUE(has(HelpFor::Keys, "T", "Pad pointer on/off"));
    EXPECT_TRUE(has(HelpFor::Keys, "F1", "This help"));
    EXPECT_TRUE(has(HelpFor::Touch, "START", "START (ends the game)"));
    EXPECT_TRUE(has(HelpFor::Touch, "\u2759\u2759", "Pause / resume"));
    EXPECT_TRUE(has(HelpFor::Touch, "The round button", "Hide or show the touch buttons"));
    // Escape and P stand beside the viewer's own keys, in line with the lookup test above, where
    // Escape while watching gives ViewerPlay.
    EXPECT_TRUE(has(HelpFor::Watching, "K, Space, Escape, P", "Play / pause"));
    // The digits are separate actions, such as ViewerTenth5 for "5", but the help gathers all ten
    // into one row.
    EXPECT_TRUE(has(HelpFor::Watching, "0, 1, 2, 3, 4, 5, 6, 7, 8, 9", "Seek by tenths of the run"));
    EXPECT_FALSE(has(HelpFor::Keys, "F12", "Screenshot")) << "the window's only";
    // Rows meant for everyone hold a longer text, so these checks look for pieces of it rather
    // than comparing the whole.
    for (const HelpRow& row : rows) {
        if (row.who == HelpFor::All) {
            EXPECT_NE(row.does.find("east: A; south: B"), std::string::npos) << row.does;
            EXPECT_NE(row.does.find("the middle button: Pause / resume"), std::string::npos) << row.does;
        }
    }
}

}  // namespace
