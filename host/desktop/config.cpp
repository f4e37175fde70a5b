#include "host/desktop/config.h"

#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>
#include <ini.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "host/common/files.h"
#include "host/common/report.h"
#include "host/desktop/help_text.h"
#include "host/desktop/key_map.h"
#include "host/desktop/screenshot.h"
#include "host/desktop/window_settings.h"

namespace host {

namespace {

// user-dirs.dirs is a few lines.
constexpr size_t largest_user_dirs = 64 << 10;
// Longer lines than inih takes whole are refused rather than cut.
constexpr size_t longest_line = INI_MAX_LINE - 2;
// A configuration file is a few kilobytes; anything much bigger is no
// configuration file.
constexpr size_t largest_file = 1 << 20;

struct Parse {
    std::string text;
    size_t at = 0;
    int line = 0;  // of the line last handed to inih
    std::string file_name;
    WindowConfig* config;
    std::vector<std::string>* warnings;

    void warn(const std::string& what) { warnings->push_back(file_name + ":" + std::to_string(line) + ": " + what); }
};

// inih's reader: one line at a time, so that the line count is ours too.
char* read_line(char* out, int size, void* stream) {
    Parse* parse = static_cast<Parse*>(stream);
    if (parse->at >= parse->text.size()) {
        return nullptr;
    }
    size_t end = parse->text.find('\n', parse->at);
    end = end == std::string::npos ? parse->text.size() : end + 1;
    std::string line = parse->text.substr(parse->at, end - parse->at);
    parse->at = end;
    parse->line++;
    if (line.size() > longest_line || line.size() >= static_cast<size_t>(size) ||
        line.find('\0') != std::string::npos) {
        std::string what = "a NUL byte in the line";
        if (line.find('\0') == std::string::npos) {
            what = "line longer than ";
            what += std::to_string(longest_line);
            what += " bytes";
        }
        parse->warn(what);
        std::memcpy(out, "\n", 2);  // a blank line for inih
        return out;
    }
    std::memcpy(out, line.c_str(), line.size() + 1);
    return out;
}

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
    finish();
    return items;
}

void window_entry(Parse* parse, const char* given_name, const char* value) {
    WindowConfig& config = *parse->config;
    const std::string entry = std::string(given_name) + " = " + value;
    std::string name = given_name;
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name == "scale") {
        if (!parse_scale(value, &config.scale)) {
            parse->warn(entry + ": the scale is " + scale_choices());
        }
    } else if (name == "layout") {
        if (!parse_layout(value, &config.layout)) {
            parse->warn(entry + ": the layout is " + layout_choices());
        }
    } else if (name == "scaling") {
        if (!parse_scaling(value, &config.scaling)) {
            parse->warn(entry + ": the scaling is " + scaling_choices());
        }
    } else if (name == "fullscreen" || name == "pause_on_focus_loss") {
        bool* field = name == "fullscreen" ? &config.fullscreen : &config.pause_on_focus_loss;
        if (!parse_yes_no(value, field)) {
            parse->warn(entry + ": " + name + " is " + yes_no_choices());
        }
    } else {
        parse->warn(entry + ": no such setting in [window] (scale, layout, scaling, fullscreen, pause_on_focus_loss)");
    }
}

// A list of keys or buttons for an action; the whole entry is refused when
// one of its names is unknown.
void binding_entry(Parse* parse, bool keyboard, const std::string& name, const char* value) {
    const std::string entry = name + " = " + value;
    Action action = Action::A;
    if (!action_for_name(name.c_str(), &action)) {
        parse->warn(entry + ": no such button or action");
        return;
    }
    std::vector<int32_t> keys;
    std::vector<int> buttons;
    for (const std::string& item : split_list(value)) {
        if (item.empty()) {
            continue;
        }
        if (keyboard) {
            const SDL_Keycode code = SDL_GetKeyFromName(item.c_str());
            if (code == SDLK_UNKNOWN) {
                parse->warn(entry + ": no key called '" + item + "'");
                return;
            }
            keys.push_back(code);
        } else {
            const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(item.c_str());
            if (button == SDL_CONTROLLER_BUTTON_INVALID) {
                parse->warn(entry + ": no gamepad button called '" + item + "'");
                return;
            }
            buttons.push_back(button);
        }
    }
    const int i = static_cast<int>(action);
    if (keyboard) {
        parse->config->bindings.keys[i] = keys;
    } else {
        parse->config->bindings.buttons[i] = buttons;
    }
}

int on_entry(void* user, const char* section, const char* name, const char* value) {
    Parse* parse = static_cast<Parse*>(user);
    if (strcasecmp(section, "window") == 0) {
        window_entry(parse, name, value);
    } else if (strcasecmp(section, "keyboard") == 0 || strcasecmp(section, "gamepad") == 0) {
        binding_entry(parse, strcasecmp(section, "keyboard") == 0, name, value);
    } else {
        std::string where = "no section";
        if (section[0] != '\0') {
            where = std::string("[") + section + "]";
        }
        parse->warn(std::string(name) + " = " + value + ": in " + where +
                    "; the sections are [window], [keyboard] and [gamepad]");
    }
    return 1;  // the entry is dealt with; inih reports only what it cannot read
}

// "-" is how the help says "none"; the file says it with nothing.
std::string entry_line(Action action, const std::string& names) {
    return std::string(action_name(action)) + " =" + (names == "-" ? "" : " " + names) + "\n";
}

}  // namespace

std::string config_directory() { return xdg_directory("XDG_CONFIG_HOME", ".config"); }

void parse_config(const std::string& text, const std::string& file_name, WindowConfig* config,
                  std::vector<std::string>* warnings) {
    Parse parse;
    parse.text = text;
    parse.file_name = file_name;
    parse.config = config;
    parse.warnings = warnings;
    const int bad_line = ini_parse_stream(read_line, &parse, on_entry, &parse);
    if (bad_line > 0) {
        warnings->push_back(file_name + ":" + std::to_string(bad_line) +
                            ": not NAME = VALUE, a [section] or a comment");
    }
}

void load_config(const std::string& path, WindowConfig* config, std::vector<std::string>* warnings) {
    // Not blocking on a pipe or a device named by mistake, nor filling the
    // memory with a huge file.
    std::string text, problem;
    if (read_small_file(path, largest_file, &text, &problem)) {
        parse_config(text, path, config, warnings);
    } else if (!problem.empty()) {
        warnings->push_back(path + ": " + problem + "; the configuration is not read");
    }
}

std::string pictures_named_in_user_dirs() {
    const char* home_env = std::getenv("HOME");
    const std::string home = home_env != nullptr && home_env[0] == '/' ? home_env : "";
    const char* config_env = std::getenv("XDG_CONFIG_HOME");
    const std::string config = config_env != nullptr && config_env[0] == '/' ? config_env
                               : home.empty()                                ? ""
                                                                             : home + "/.config";
    if (config.empty() || home.empty()) {
        return "";
    }
    const std::string path = config + "/user-dirs.dirs";
    std::string text, problem;
    if (!read_small_file(path, largest_user_dirs, &text, &problem)) {
        if (!problem.empty()) {
            report(shown(path) + ": " + problem + "; skipped");
        }
        return "";
    }
    return pictures_in_user_dirs(text, home);
}

std::string default_config_text() {
    const WindowConfig defaults;
    std::string text =
        "# Glimby Pixel's configuration, read at start-up from\n"
        "# $XDG_CONFIG_HOME/glimby-pixel/glimby-pixel.ini (~/.config/glimby-pixel/...)\n"
        "# or the file given with --config. Lines starting with # or ; are comments.\n"
        "# A bad entry is reported on standard error and keeps its default.\n"
        "\n"
        "[window]\n"
        "# Screen pixels to window pixels at the first start, " +
        std::to_string(smallest_scale) + " to " + std::to_string(largest_scale) +
        ".\n"
        "scale = " +
        std::to_string(defaults.scale) + "\n# " + layout_choices() +
        "\n"
        "layout = " +
        layout_name(defaults.layout) +
        "\n"
        "# whole: the largest whole-number scale; fit: all the room, pixels kept sharp\n"
        "scaling = " +
        scaling_name(defaults.scaling) +
        "\n"
        "fullscreen = " +
        yes_no_name(defaults.fullscreen) +
        "\n"
        "# Pause when the window loses the focus or is minimised.\n"
        "pause_on_focus_loss = " +
        yes_no_name(defaults.pause_on_focus_loss) +
        "\n"
        "\n"
        "[keyboard]\n"
        "# Keys by SDL's names (Return, Escape, Space, Left Shift, Keypad 0, A, F1...),\n"
        "# several separated by commas; nothing after = binds no key.\n";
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
        "# and ZR. Pads SDL does not know: gamecontrollerdb.txt next to this file.\n";
    for (int i = 0; i < action_count; i++) {
        const Action action = static_cast<Action>(i);
        text += entry_line(action, button_names(defaults.bindings, action));
    }
    return text;
}

}  // namespace host
