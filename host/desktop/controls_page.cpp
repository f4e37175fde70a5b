/*
 * Runs the page on which the player changes the bindings, and writes the result to the
 * configuration file. controls_page_open must come first: it keeps a pointer to the live bindings
 * and a copy of them as they were. Presses then move the choice or, while waiting is set, bind the
 * pressed code, and a change is in the live bindings at once. On leaving, the copy is compared
 * with the bindings to decide whether to write and which entries to change.
 */
#include "host/desktop/controls_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "host/common/files/files.h"
#include "host/common/files/report.h"
#include "host/desktop/config.h"
#include "host/desktop/config_edit.h"
#include "host/desktop/help_text.h"
#include "host/desktop/key_map.h"
#include "host/desktop/overlay.h"

namespace host {

namespace {

std::string label(int action) { return action_label(static_cast<Action>(action)); }

// The key or button becomes the chosen action's only one, and leaves every
// other action that had it.
template <typename Code>
void bind(ControlsPage& page, std::vector<Code> (&lists)[action_count], Code code, const std::string& name) {
    // This wording stays only when no other action had the code; otherwise the loop replaces it
    // with one that names the former owner.
    page.said = name + " is " + label(page.chosen) + " now";
    for (int other = 0; other < action_count; other++) {
        auto& list = lists[other];
        const auto at = std::find(list.begin(), list.end(), code);
        if (other != page.chosen && at != list.end()) {
            list.erase(at);
            page.said = name + " was " + label(other) + "; now it is " + label(page.chosen);
        }
    }
    lists[page.chosen] = {code};
    page.waiting = false;
}

// Compares the lists, not the steps taken: a key changed and then changed back is no change, and
// leave writes nothing.
bool changed(const ControlsPage& page) {
    for (int i = 0; i < action_count; i++) {
        if (page.before.keys[i] != page.bindings->keys[i] || page.before.buttons[i] != page.bindings->buttons[i]) {
            return true;
        }
    }
    return false;
}

std::string leave(ControlsPage& page) {
    page.showing = false;
    page.waiting = false;
    if (!changed(page)) {
        return "";
    }
    if (page.config_file.empty()) {
        report("no configuration file to keep the controls in; they last until the game ends");
        return "The controls last until the game ends";
    }
    // A file the player made read-only is theirs to keep as it is: the
    // controls last for this session only.
    struct stat st;
    // An atomic replace needs write permission on the folder, not on the file, so the file's own
    // mode has to be checked here. The mode bits are looked at besides access because access lets
    // root write to a file that has none.
    if (stat(page.config_file.c_str(), &st) == 0 &&
        ((st.st_mode & 0222) == 0 || access(page.config_file.c_str(), W_OK) != 0)) {
        report("the controls are not kept: " + shown(page.config_file) +
               " is read-only; they last until the game ends");
        return "Read-only file: the controls last until the game ends";
    }
    // The file as it is now, read as at the start, so that what was edited
    // there meanwhile stays; one that is no plain, small file is not
    // replaced.
    std::string old_text, written;
    Error error;
    // A read that fails with an empty message still counts as readable; if old_text is empty then,
    // config_with_bindings starts from the default text. A failure with a message stops the
    // replacement.
    const bool readable =
        read_small_file(page.config_file, largest_config_file, &old_text, &error) || error.message.empty();
    if (!readable) {
        error.message = shown(page.config_file) + ": " + error.message;
    }
    if (readable &&
        replace_file(page.config_file, config_with_bindings(old_text, page.before, *page.bindings), &error,
                     &written)) {
        report("the controls are kept in " + shown(written));
        return "Controls kept in " + written;
    }
    report("the controls are not kept: " + error.message + "; they last until the game ends");
    return "The controls could not be kept; they last until the game ends";
}

void move(ControlsPage& page, int by) {
    // Stops at both ends instead of going round, which also keeps chosen a valid index into the
    // binding lists.
    page.chosen = std::clamp(page.chosen + by, 0, action_count - 1);
    page.said.clear();
}

void clear_chosen(ControlsPage& page) {
    page.bindings->keys[page.chosen].clear();
    page.bindings->buttons[page.chosen].clear();
    page.said = label(page.chosen) + " has no key or button now";
}

}  // namespace

void controls_page_open(ControlsPage& page, Bindings* bindings, const std::string& config_file) {
    // A fresh ControlsPage drops the choice, message and waiting state of an earlier visit. The
    // bindings pointer is read here and kept, so it must not be null and must stay valid while the
    // page is in use.
    page = ControlsPage{};
    page.showing = true;
    page.bindings = bindings;
    page.before = *bindings;
    page.config_file = config_file;
}

std::string controls_page_key(ControlsPage& page, SDL_Keycode code) {
    // While waiting, any key but Escape is bound, even the arrows, Enter and Delete that otherwise
    // work the page.
    if (page.waiting) {
        if (code == SDLK_ESCAPE) {
            page.waiting = false;
            page.said = "Nothing changed";
        } else {
            bind(page, page.bindings->keys, static_cast<int32_t>(code), key_name(code));
        }
        return "";
    }
    switch (code) {
        case SDLK_UP: move(page, -1); break;
        case SDLK_DOWN: move(page, 1); break;
        case SDLK_PAGEUP: move(page, -10); break;
        case SDLK_PAGEDOWN: move(page, 10); break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: page.waiting = true; break;
        case SDLK_DELETE: clear_chosen(page); break;
        case SDLK_F5:
            *page.bindings = default_bindings();
            // before is left alone, so leaving still sees what the defaults changed and writes it.
            page.said = "Every key and button as at first";
            break;
        case SDLK_ESCAPE: return leave(page);
        default: break;
    }
    return "";
}

std::string controls_page_button(ControlsPage& page, SDL_GameControllerButton button) {
    // Any pad button is bound here, even the one that otherwise leaves the page; calling the
    // waiting off takes Escape on the keyboard.
    if (page.waiting) {
        bind(page, page.bindings->buttons, static_cast<int>(button), button_name(button));
        return "";
    }
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: move(page, -1); break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: move(page, 1); break;
        case SDL_CONTROLLER_BUTTON_A: page.waiting = true; break;
        case SDL_CONTROLLER_BUTTON_B: return leave(page);
        default: break;
    }
    return "";
}

std::vector<std::string> controls_page_lines(const ControlsPage& page, int columns, int rows) {
    constexpr size_t name_width = 22, key_width = 22;
    const bool table = columns >= static_cast<int>(name_width + key_width) + 14;
    std::vector<std::string> head = wrapped(
        {"Controls: Up/Down choose, Enter sets, Delete clears, F5: as at first, Escape leaves (pad: D-pad, a, b)", ""},
        columns);
    std::vector<std::string> rows_of_actions;
    int chosen_line = 0;
    for (int i = 0; i < action_count; i++) {
        const Action action = static_cast<Action>(i);
        const std::string mark = i == page.chosen ? "> " : "  ";
        std::string keys = key_names(*page.bindings, action), pad = button_names(*page.bindings, action);
        if (i == page.chosen && page.waiting) keys = pad = "?";
        if (i == page.chosen) chosen_line = static_cast<int>(rows_of_actions.size());
        std::string line = mark + label(i);
        if (table) {
            // The mark and label are cut to 22 characters, but keys are not cut: they get at least
            // one blank after them, so 30 characters of keys move the pad names to offset 53.
            line.resize(name_width, ' ');
            line += keys;
            line.resize(std::max(line.size() + 1, name_width + key_width), ' ');
            line += pad;
        } else {
            line += ": " + keys + "; pad " + pad;
        }
        for (const std::string& part : wrapped({line}, columns)) rows_of_actions.push_back(part);
    }
    const std::string foot =
        page.waiting ? "Press a key or a pad button for " + label(page.chosen) + " (Escape: no change)" : page.said;
    std::vector<std::string> tail = wrapped({"", foot}, columns);
    // As many actions as fit, around the chosen one.
    const int room = std::max(1, rows - static_cast<int>(head.size() + tail.size()));
    const int count = static_cast<int>(rows_of_actions.size());
    // Puts the chosen row near the middle and holds the view inside the list: with 40 rows and
    // room for 11, row 20 gives 15, row 2 gives 0 and row 38 gives 29. The inner max keeps clamp's
    // upper bound from falling below 0 when all rows fit.
    const int first = std::clamp(chosen_line - room / 2, 0, std::max(0, count - room));
    std::vector<std::string> lines = head;
    for (int i = first; i < std::min(count, first + room); i++) lines.push_back(rows_of_actions[i]);
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
}

}  // namespace host
