/*
 * Reads the configuration file into a WindowConfig and writes the default file's text. load_config
 * fetches the text and parse_config hands it to inih, which pulls lines through read_line and
 * gives each entry to on_entry; from there it goes to window_entry or binding_entry. Both
 * callbacks share one Parse, whose line number places the warnings. Only after the last line does
 * settle_clashes take keys and buttons bound twice from the earlier action, and the warnings then
 * go out in line order. A bad entry costs a warning and does not stop the reading.
 */
#include "host/desktop/config.h"

#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>
#include <ini.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/common/files/files.h"
#include "host/common/files/report.h"
#include "host/desktop/help_text.h"
#include "host/desktop/key_map.h"
#include "host/desktop/screenshot.h"
#include "host/desktop/window_settings.h"
#include "platform/file_replace.h"

namespace host {

namespace {

// user-dirs.dirs is a few lines.
constexpr size_t largest_user_dirs = 64 << 10;
// Longer lines than inih takes whole are refused rather than cut.
constexpr size_t longest_line = INI_MAX_LINE - 2;

// The entry that last set an action's keys (or buttons): where, and as
// written.
struct Binding {
    // Lines count from 1, so a default compares as earlier than any entry of the file and loses a
    // clash with it.
    int line = 0;  // 0: the default
    std::string entry;
};

// The state of one reading, passed to inih both as its stream and as its user pointer. inih calls
// on_entry for a line before it asks for the next, so `line` is then the line of the entry in
// hand. The config is the caller's.
struct Parse {
    std::string text;
    // Offset in the text of the first byte not yet read.
    size_t at = 0;
    int line = 0;  // of the line last handed to inih
    std::string file_name;
    WindowConfig* config;
    // Said in the order of the lines, once the whole file is read.
    std::vector<std::pair<int, std::string>> said;
    Binding keys[action_count], buttons[action_count];

    // Without at_line the warning is placed at the line being read. settle_clashes gives its own,
    // since by then `line` stands at the end of the file.
    void warn(const std::string& what, int at_line = 0) {
        const int where = at_line > 0 ? at_line : line;
        said.emplace_back(where, shown(file_name) + ":" + std::to_string(where) + ": " + what);
    }
};

// Whether inih takes the line: blank, a comment, a [section] or NAME = VALUE
// (or NAME: VALUE). The others are said here, in their place among the
// other warnings, and handed on blank.
bool readable_line(const std::string& line) {
    // Judged by the first character that is not blank. "[window" fails for want of its bracket, "=
    // 3" because the separator has no name before it, and "scale" because it has no separator.
    // "scale =" passes: an empty value is for the setting to judge.
    const size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || line[first] == '#' || line[first] == ';') {
        return true;
    }
    if (line[first] == '[') {
        return line.find(']', first) != std::string::npos;
    }
    const size_t separator = line.find_first_of("=:", first);
    return separator != std::string::npos && separator > first;
}

// inih's reader: one line at a time, so that the line count is ours too.
char* read_line(char* out, int size, void* stream) {
    Parse* parse = static_cast<Parse*>(stream);
    if (parse->at >= parse->text.size()) {
        return nullptr;
    }
    // The line keeps its newline, and the last one may have none: "a\nb" gives "a\n" with `at`
    // moved to 2, then "b" with `at` at 3, where the next call returns null and ends the reading.
    size_t end = parse->text.find('\n', parse->at);
    end = end == std::string::npos ? parse->text.size() : end + 1;
    std::string line = parse->text.substr(parse->at, end - parse->at);
    parse->at = end;
    parse->line++;
    std::string what;
    // inih works on C strings and would take the line as ending at the NUL, dropping the rest
    // without a word.
    if (line.find('\0') != std::string::npos) {
        what = "a NUL byte in the line";
    } else if (line.size() > longest_line || line.size() >= static_cast<size_t>(size)) {
        what = "line longer than " + std::to_string(longest_line) + " bytes";
    } else if (!readable_line(line)) {
        what = "not NAME = VALUE, a [section] or a comment";
    }
    if (!what.empty()) {
        parse->warn(what);
        // A null here would end the whole reading, so a refused line becomes a blank one and the
        // lines after it are still read. The two bytes are the newline and its terminating NUL.
        std::memcpy(out, "\n", 2);  // a blank line for inih
        return out;
    }
    // The size check above leaves room in `out` for the terminating NUL, which is the one byte
    // more copied here.
    std::memcpy(out, line.c_str(), line.size() + 1);
    return out;
}

// Splits at commas and trims spaces and tabs from each item. Empty items are kept: "A, ,B" gives
// "A", "" and "B", and an empty value gives one empty item, so the caller has to skip them. A
// comma is always a separator, which is why the key of that name has to be written as a word.
std::vector<std::string> split_list(const char* value) {
    std::vector<std::string> items;
    std::string item;
    const auto finish = [&] {
        const size_t first = item.find_first_not_of(" \t");
        const size_t last = item.find_last_not_of(" \t");
        items.push_back(first == std::string::npos ? "" : item.substr(first, last - first + 1));
        item.clear();
    };
    for (const char* c = value; *c != '\0'; c++) {
        if (*c == ',') {
            finish();
        } else {
            item += *c;
        }
    }
    // The last item has no comma after it to finish it.
    finish();
    return items;
}

// The [window] settings: each one's name, how it is read and what it may
// be, and how the written defaults give it (with a comment before it).
struct WindowSetting {
    // Must be in lower case: window_entry lowers only the name from the file before it compares.
    const char* name;
    const char* comment;
    // False when the value is not one of the choices; the caller then warns with the text of
    // `choices`.
    bool (*read)(const char* value, WindowConfig* config);
    std::string (*choices)();
    // The value as written; empty for none.
    std::string (*written)(const WindowConfig& config);
};

// One table serves both directions, window_entry for reading and default_config_text for writing,
// so a setting added here is in both, in this order. What `written` gives has to be something
// `read` takes: a scale of 0 is written as nothing, and nothing is read back as 0.
const WindowSetting window_settings[] = {
    {"scale",
     "# Screen pixels to window pixels at the first start; nothing after =: the\n"
     "# largest size that fits the desktop.\n",
     [](const char* v, WindowConfig* c) { return v[0] == '\0' ? (c->scale = 0, true) : parse_scale(v, &c->scale); },
     scale_choices, [](const WindowConfig& c) { return c.scale > 0 ? std::to_string(c.scale) : std::string(); }},
    {"layout", "", [](const char* v, WindowConfig* c) { return parse_layout(v, &c->layout); }, layout_choices,
     [](const WindowConfig& c) { return std::string(layout_name(c.layout)); }},
    {"scaling",
     "# whole: the largest whole-number scale; fit: all the room, pixels kept sharp;\n"
     "# auto: whole where that uses 85% of the room, else fit.\n",
     [](const char* v, WindowConfig* c) { return parse_scaling(v, &c->scaling); }, scaling_choices,
     [](const WindowConfig& c) { return std::string(scaling_name(c.scaling)); }},
    {"fullscreen", "", [](const char* v, WindowConfig* c) { return parse_yes_no(v, &c->fullscreen); }, yes_no_choices,
     [](const WindowConfig& c) { return std::string(yes_no_name(c.fullscreen)); }},
    {"pause_on_focus_loss", "# Pause when the window loses the focus or is minimised.\n",
     [](const char* v, WindowConfig* c) { return parse_yes_no(v, &c->pause_on_focus_loss); }, yes_no_choices,
     [](const WindowConfig& c) { return std::string(yes_no_name(c.pause_on_focus_loss)); }},
    {"confirm_quit", "# START during play asks first: \"Press START again to quit\".\n",
     [](const char* v, WindowConfig* c) { return parse_yes_no(v, &c->confirm_quit); }, yes_no_choices,
     [](const WindowConfig& c) { return std::string(yes_no_name(c.confirm_quit)); }},
    {"fast_forward_rate", "# Frames of fast-forward for one at the normal pace.\n",
     [](const char* v, WindowConfig* c) { return parse_fast_forward_rate(v, &c->fast_forward_rate); },
     fast_forward_rate_choices, [](const WindowConfig& c) { return fast_forward_rate_name(c.fast_forward_rate); }},
    {"slow_motion_rate", "# Slow motion's pace, as a share of the normal one.\n",
     [](const char* v, WindowConfig* c) { return parse_slow_motion_rate(v, &c->slow_motion_percent); },
     slow_motion_rate_choices, [](const WindowConfig& c) { return slow_motion_rate_name(c.slow_motion_percent); }},
    {"vsync",
     "# Frames at the display's refresh, one game frame each: auto where the\n"
     "# display runs within 1% of the game's 59.83 Hz.\n",
     [](const char* v, WindowConfig* c) { return parse_vsync(v, &c->vsync); }, vsync_choices,
     [](const WindowConfig& c) { return std::string(vsync_name(c.vsync)); }},
};

std::string lower(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // can be, hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Looks the name up in window_settings without regard to case. `names` grows with each setting
// passed over, so it lists them all only when none matched, which is the one case that uses it.
void window_entry(Parse* parse, const char* name, const char* value) {
    const std::string entry = shown(std::string(name) + " = " + value);
    std::string names;
    for (const WindowSetting& setting : window_settings) {
        if (lower(name) == setting.name) {
            if (!setting.read(value, parse->config)) {
                parse->warn(entry + ": " + setting.name + " is " + setting.choices());
            }
            return;
        }
        names += (names.empty() ? "" : ", ") + std::string(setting.name);
    }
    parse->warn(entry + ": no such setting in [window] (" + names + ")");
}

// Removes the first match and says whether there was one, so that settle_clashes warns only when
// an action really lost something. One match is enough for lists from the file, as binding_entry
// keeps no code twice.
template <typename Code>
bool erase(std::vector<Code>* codes, Code code) {
    const auto at = std::find(codes->begin(), codes->end(), code);
    if (at == codes->end()) {
        return false;
    }
    codes->erase(at);
    return true;
}

// A list of keys or buttons for an action; the whole entry is refused when
// one of its names is unknown.
void binding_entry(Parse* parse, bool keyboard, const std::string& name, const char* value) {
    const std::string entry = shown(name + " = " + value);
    // Only a starting value; it is not used unless action_for_name succeeds.
    Action action = Action::A;
    if (!action_for_name(name.c_str(), &action)) {
        parse->warn(entry + ": no such button or action");
        return;
    }
    std::vector<int> codes;
    // Held back until every name is known, so that a refused entry gets one warning: of "Space,
    // Space, Nokey" only the unknown Nokey is said.
    std::vector<std::string> twice;
    for (const std::string& item : split_list(value)) {
        // Skipping empty items lets "NAME =" through with no codes at all, which clears the
        // action's list below.
        if (item.empty()) {
            continue;
        }
        const int code = keyboard ? static_cast<int>(key_from_name(item)) : static_cast<int>(button_from_name(item));
        if (code == (keyboard ? static_cast<int>(SDLK_UNKNOWN) : static_cast<int>(SDL_CONTROLLER_BUTTON_INVALID))) {
            parse->warn(entry + ": no " + (keyboard ? "key" : "gamepad button") + " called " + shown_token(item));
            // Returns before the config is touched, so the action keeps what it had, be it the
            // default or an earlier entry.
            return;
        }
        if (std::find(codes.begin(), codes.end(), code) != codes.end()) {
            twice.push_back(shown_token(item) + " is named twice");
            continue;
        }
        codes.push_back(code);
    }
    for (const std::string& what : twice) {
        parse->warn(entry + ": " + what);
    }
    const int i = static_cast<int>(action);
    if (keyboard) {
        // Replaces the whole list, defaults included, and does not add to it. A second entry for
        // the same action therefore wins over the first, and the line kept beside it becomes the
        // later one, which is what settle_clashes compares.
        parse->config->bindings.keys[i].assign(codes.begin(), codes.end());
        parse->keys[i] = {parse->line, entry};
    } else {
        parse->config->bindings.buttons[i] = codes;
        parse->buttons[i] = {parse->line, entry};
    }
}

// A key or button does one thing. Where the file's entries (and the
// defaults, which come first) give one to two actions, the later entry
// keeps it and the other action loses it, with a word at that entry.
template <typename Code>
void settle_clashes(Parse* parse, std::vector<Code> (&lists)[action_count], const Binding (&set)[action_count],
                    bool keyboard) {
    // Only actions the file has set can take a code from another, so defaults are not compared
    // among themselves.
    std::vector<int> order;
    for (int i = 0; i < action_count; i++) {
        if (set[i].line > 0) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return set[a].line < set[b].line; });
    for (const int action : order) {
        for (const Code code : lists[action]) {
            for (int other = 0; other < action_count; other++) {
                // Leaving out the action itself also keeps the list being walked unchanged, since
                // erasing from it would invalidate the loop.
                if (other != action && set[other].line < set[action].line && erase(&lists[other], code)) {
                    const std::string name =
                        keyboard ? key_name(code) : button_name(static_cast<SDL_GameControllerButton>(code));
                    parse->warn(set[action].entry + ": " + name + " was " + action_name(static_cast<Action>(other)) +
                                    "'s; now it is " + action_name(static_cast<Action>(action)) + "'s only",
                                set[action].line);
                }
            }
        }
    }
}

int on_entry(void* user, const char* heading, const char* name, const char* value) {
    Parse* parse = static_cast<Parse*>(user);
    // "[ keyboard ]" is [keyboard]: inih keeps the blanks inside the brackets.
    std::string trimmed_heading = heading;
    // A heading of blanks only works too: npos as the count erases everything, and on the next
    // line npos + 1 wraps to 0, which is valid for the empty string.
    trimmed_heading.erase(0, trimmed_heading.find_first_not_of(" \t"));
    trimmed_heading.erase(trimmed_heading.find_last_not_of(" \t") + 1);
    const char* section = trimmed_heading.c_str();
    if (strcasecmp(section, "window") == 0) {
        window_entry(parse, name, value);
    } else if (strcasecmp(section, "keyboard") == 0 || strcasecmp(section, "gamepad") == 0) {
        binding_entry(parse, strcasecmp(section, "keyboard") == 0, name, value);
    } else {
        // inih gives an empty heading to entries that come before the first [section].
        std::string where = "no section";
        if (section[0] != '\0') {
            where = std::string("[") + shown(section) + "]";
        }
        parse->warn(shown(std::string(name) + " = " + value) + ": in " + where +
                    "; the sections are [window], [keyboard] and [gamepad]");
    }
    return 1;  // the entry is dealt with; inih reports only what it cannot read
}

// "-" is how the help says "none"; the file says it with nothing.
std::string entry_line(Action action, const std::string& names) {
    // An unbound action is written as "NAME =", which binding_entry reads back as an empty list.
    return std::string(action_name(action)) + " =" + (names == "-" ? "" : " " + names) + "\n";
}

}  // namespace

std::string config_directory() { return xdg_directory("XDG_CONFIG_HOME", ".config"); }

// The config must come in holding the defaults: actions the file does not name keep their lists,
// and those lists take part in the clashes. Warnings are added after what the vector already
// holds.
void parse_config(const std::string& text, const std::string& file_name, WindowConfig* config,
                  std::vector<std::string>* warnings) {
    Parse parse;
    parse.text = text;
    parse.file_name = file_name;
    parse.config = config;
    // Every line inih would not take has been said and handed on blank.
    ini_parse_stream(read_line, &parse, on_entry, &parse);
    // Has to wait for the whole file, as a later line may set either side of a clash again. Keys
    // and buttons are settled apart, so their codes are not compared with each other.
    settle_clashes(&parse, config->bindings.keys, parse.keys, true);
    settle_clashes(&parse, config->bindings.buttons, parse.buttons, false);
    // The clash warnings were added last but belong to earlier lines. The stable sort keeps
    // warnings of the same line in the order they were made.
    std::stable_sort(parse.said.begin(), parse.said.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [line, what] : parse.said) {
        // The number served only for sorting; the text already carries it.
        warnings->push_back(what);
    }
}

void load_config(const std::string& path, WindowConfig* config, std::vector<std::string>* warnings) {
    // What a write of the controls page killed on the way left behind goes,
    // as on the card.
    platform::remove_stale_temporaries(directory_of(path), name_of(path));
    // Not blocking on a pipe or a device named by mistake, nor filling the
    // memory with a huge file.
    std::string text;
    Error problem;
    // A file that could not be read leaves the config as it came in. When the reader gives no
    // message, nothing is said either.
    if (read_small_file(path, largest_config_file, &text, &problem)) {
        parse_config(text, path, config, warnings);
    } else if (!problem.message.empty()) {
        warnings->push_back(path + ": " + problem.message + "; the configuration is not read");
    }
}

// Finds the pictures folder named in user-dirs.dirs, or returns an empty string when there is no
// answer. A path in the environment that is not absolute counts as unset: with HOME=/home/u and
// XDG_CONFIG_HOME=conf, the file looked for is /home/u/.config/user-dirs.dirs.
std::string pictures_named_in_user_dirs() {
    const char* home_env = std::getenv("HOME");
    const std::string home = home_env != nullptr && home_env[0] == '/' ? home_env : "";
    const char* config_env = std::getenv("XDG_CONFIG_HOME");
    const std::string config = config_env != nullptr && config_env[0] == '/' ? config_env
                               : home.empty()                                ? ""
                                                                             : home + "/.config";
    // The home directory is needed even when XDG_CONFIG_HOME is given, since the entries are
    // worked out against it.
    if (config.empty() || home.empty()) {
        return "";
    }
    const std::string path = config + "/user-dirs.dirs";
    std::string text;
    Error problem;
    if (!read_small_file(path, largest_user_dirs, &text, &problem)) {
        if (!problem.message.empty()) {
            report(shown(path) + ": " + problem.message + "; skipped");
        }
        return "";
    }
    return pictures_in_user_dirs(text, home);
}

// Builds the text from a default WindowConfig and the settings table, so a changed default shows
// up here by itself; only the prose around the values is fixed.
std::string default_config_text() {
    const WindowConfig defaults;
    std::string text =
        "# Glimby Pixel's configuration, read at start-up from\n"
        "# $XDG_CONFIG_HOME/glimby-pixel/glimby-pixel.ini (~/.config/glimby-pixel/...)\n"
        "# or the file given with --config. Lines starting with # or ; are comments.\n"
        "# A bad entry is reported on standard error and keeps its default. The\n"
        "# window's controls page (F2) changes the keys and buttons here too.\n"
        "\n"
        "[window]\n";
    for (const WindowSetting& setting : window_settings) {
        const std::string value = setting.written(defaults);
        // The choices go in as a comment line above each setting. An empty value leaves "NAME ="
        // with no blank after it.
        text += setting.comment + std::string("# ") + setting.choices() + "\n" + setting.name + " =" +
                (value.empty() ? "" : " " + value) + "\n";
    }
    text +=
        "\n"
        "[keyboard]\n"
        "# Keys by SDL's names (Return, Escape, Space, Left Shift, Keypad 0, A, F1...),\n"
        "# punctuation by a word (Comma, Period, Slash, Semicolon, Keypad Comma...),\n"
        "# several separated by commas; nothing after = binds no key. A key does one\n"
        "# thing: named for a second action, it leaves the first.\n";
    // Goes through every action, bound or not, so that the file shows each name that can be set.
    for (int i = 0; i < action_count; i++) {
        const Action action = static_cast<Action>(i);
        text += entry_line(action, key_names(defaults.bindings, action));
    }
    text +=
        "\n"
        "[gamepad]\n"
        "# Buttons by SDL's names, by their place on an Xbox pad: a (south), b (east),\n"
        "# x (west), y (north), back, guide, start, leftstick, rightstick,\n"
        "# leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright. The left\n"
        "# stick is the Circle Pad, the right stick the C-stick, the triggers ZL\n"
        "# and ZR; with the pointer on, the right stick moves it and the right\n"
        "# trigger touches. Pads SDL does not know: gamecontrollerdb.txt next to\n"
        "# this file.\n";
    // The same actions again, this time with their buttons: the section an entry stands in decides
    // which of the two lists it sets.
    for (int i = 0; i < action_count; i++) {
        const Action action = static_cast<Action>(i);
        text += entry_line(action, button_names(defaults.bindings, action));
    }
    return text;
}

}  // namespace host
