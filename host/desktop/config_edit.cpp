/*
 * Rewrites the text of a configuration file so that it holds changed key and button bindings,
 * working on strings alone. lines_of cuts the text into lines and marks each with its section and
 * action. config_with_bindings then makes one pass for the keyboard and one for the gamepad: it
 * changes values in place, inserts entries for changed actions that had none, and at the end joins
 * the lines again. Lines keep their own bytes, line ends included, so joining them gives the
 * starting text when no binding changed.
 */
#include "host/desktop/config_edit.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include "host/desktop/config.h"
#include "host/desktop/help_text.h"
#include "host/desktop/key_map.h"

namespace host {

namespace {

enum class Section { Other, Keyboard, Gamepad };

// A heading has Other as its section, so the entry branch passes it by and only opens ties it to
// one; on other lines opens is Other, which neither pass looks for.
struct Line {
    std::string text;
    Section section;  // the section the line is in, Other for a heading
    Section opens;    // for a heading: the section it opens
    int action;       // the entry's action, -1 for none
};

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The file as lines, each with its section and the action it binds.
std::vector<Line> lines_of(const std::string& text) {
    std::vector<Line> lines;
    Section section = Section::Other;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The line end stays in the line: "A = X\nB = Y" gives "A = X\n" and "B = Y".
        end = end == std::string::npos ? text.size() : end + 1;
        Line line{text.substr(at, end - at), section, Section::Other, -1};
        const std::string t = trimmed(line.text);
        if (!t.empty() && t[0] == '[' && t.find(']') != std::string::npos) {
            const std::string name = trimmed(t.substr(1, t.find(']') - 1));
            // Letter case and blanks inside the brackets do not matter, so "[ Keyboard ]" counts;
            // any other name ends the current section.
            section = strcasecmp(name.c_str(), "keyboard") == 0  ? Section::Keyboard
                      : strcasecmp(name.c_str(), "gamepad") == 0 ? Section::Gamepad
                                                                 : Section::Other;
            line.section = Section::Other;
            line.opens = section;
        } else if (section != Section::Other && !t.empty() && t[0] != '#' && t[0] != ';') {
            const size_t separator = t.find_first_of("=:");
            Action action = Action::A;
            if (separator != std::string::npos && action_for_name(trimmed(t.substr(0, separator)).c_str(), &action)) {
                line.action = static_cast<int>(action);
            }
        }
        lines.push_back(line);
        at = end;
    }
    return lines;
}

std::string names(const Bindings& bindings, Section section, int action) {
    const std::string list = section == Section::Keyboard ? key_names(bindings, static_cast<Action>(action))
                                                          : button_names(bindings, static_cast<Action>(action));
    return list == "-" ? "" : list;
}

bool same(const Bindings& a, const Bindings& b, Section section, int action) {
    return section == Section::Keyboard ? a.keys[action] == b.keys[action] : a.buttons[action] == b.buttons[action];
}

std::string entry(const Bindings& bindings, Section section, int action) {
    const std::string list = names(bindings, section, action);
    return std::string(action_name(static_cast<Action>(action))) + " =" + (list.empty() ? "" : " " + list) + "\n";
}

// The entry's line with the new names as its value: the name, the
// separator and the blanks around it, an inline comment (";" after a blank,
// as inih reads one) and the line's end stay as written.
std::string with_value(const std::string& line, const std::string& list) {
    // The line must have a separator, as those lines_of gave an action do; nothing here checks.
    // With "A = X ; jump" and the list "Z", from is 4, comment 6 and to, drawn back over the
    // blank, 5, so "A = ", "Z" and " ; jump" make the new line.
    const size_t separator = line.find_first_of("=:");
    size_t from = line.find_first_not_of(" \t", separator + 1);
    if (from == std::string::npos) from = line.size();
    size_t comment = line.size();
    for (size_t i = from; i < line.size(); i++) {
        if (line[i] == ';' && i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
            comment = i;
            break;
        }
    }
    size_t to = std::min(comment, line.find_first_of("\r\n", from));
    while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t')) to--;
    std::string prefix = line.substr(0, from);
    if (list.empty()) {
        while (!prefix.empty() && (prefix.back() == ' ' || prefix.back() == '\t')) prefix.pop_back();
    } else if (to == from && prefix.back() != ' ' && prefix.back() != '\t') {
        prefix += ' ';  // "B =" given keys is "B = K"
    }
    return prefix + list + line.substr(to);
}

}  // namespace

std::string config_with_bindings(const std::string& old_text, const Bindings& before, const Bindings& after) {
    const std::string start = old_text.empty() ? default_config_text() : old_text;
    std::vector<Line> lines = lines_of(start);
    std::string text;
    for (const Section section : {Section::Keyboard, Section::Gamepad}) {
        // Filled from all the section's lines: an action listed twice gets both lines rewritten,
        // and one already there is not added again.
        std::vector<bool> named(action_count, false);
        int last = -1;  // the section's last entry or heading
        for (size_t i = 0; i < lines.size(); i++) {
            Line& line = lines[i];
            if (line.section == section) {
                // Blank lines do not count but comments do, so added entries go above the blank
                // lines that end the section.
                if (!trimmed(line.text).empty()) {
                    last = static_cast<int>(i);
                }
                if (line.action >= 0) {
                    named[line.action] = true;
                    if (!same(before, after, section, line.action)) {
                        line.text = with_value(line.text, names(after, section, line.action));
                    }
                }
            } else if (line.opens == section) {
                last = static_cast<int>(i);  // the heading itself
            }
        }
        std::string added;
        for (int action = 0; action < action_count; action++) {
            if (!named[action] && !same(before, after, section, action)) {
                added += entry(after, section, action);
            }
        }
        if (added.empty()) {
            continue;
        }
        // Without such a section its heading goes at the end of the file. The line before must end
        // in a line break first, or the heading would run on from it.
        if (last < 0) {
            if (!lines.empty() && !lines.back().text.empty() && lines.back().text.back() != '\n') {
                lines.back().text += "\n";
            }
            lines.push_back({std::string("\n[") + (section == Section::Keyboard ? "keyboard" : "gamepad") + "]\n",
                             Section::Other, section, -1});
            last = static_cast<int>(lines.size()) - 1;
        } else if (!lines[last].text.empty() && lines[last].text.back() != '\n') {
            lines[last].text += "\n";
        }
        // added may hold several entries but goes in as one Line with no action; its section keeps
        // the gamepad pass from touching what the keyboard pass inserted.
        lines.insert(lines.begin() + last + 1, Line{added, section, Section::Other, -1});
    }
    for (const Line& line : lines) {
        text += line.text;
    }
    return text;
}

}  // namespace host
