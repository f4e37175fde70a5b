#include "host/desktop/window_state.h"

#include <ini.h>
#include <strings.h>

#include <cstring>

#include "host/common/files.h"
#include "host/common/report.h"
#include "host/desktop/window_settings.h"
#include "platform/file_replace.h"

namespace host {

namespace {

// Big enough for any desktop, small enough that no arithmetic on it
// overflows.
constexpr uint64_t largest_side = 65536;
// The state file is a few lines; anything bigger is no state file.
constexpr size_t largest_file = 4096;
constexpr const char* state_file_name = "window.ini";

// The directory and the name of a path.
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}
std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int on_entry(void* user, const char* section, const char* name, const char* value) {
    WindowConfig& config = *static_cast<WindowConfig*>(user);
    if (strcmp(section, "window") != 0) {
        return 1;
    }
    uint64_t number = 0;
    const bool is_side = parse_decimal(value, largest_side, &number) && number >= 1;
    if (strcmp(name, "scale") == 0) {
        parse_scale(value, &config.scale);
    } else if (strcmp(name, "width") == 0 && is_side) {
        config.window_size.w = static_cast<int>(number);
    } else if (strcmp(name, "height") == 0 && is_side) {
        config.window_size.h = static_cast<int>(number);
    } else if (strcmp(name, "fullscreen") == 0) {
        parse_yes_no(value, &config.fullscreen);
    } else if (strcmp(name, "layout") == 0) {
        parse_layout(value, &config.layout);
    }
    return 1;
}

}  // namespace

std::string window_state_path() {
    const std::string dir = xdg_directory("XDG_STATE_HOME", ".local/state");
    return dir.empty() ? "" : dir + "/" + state_file_name;
}

void parse_window_state(const std::string& text, WindowConfig* config) {
    WindowConfig read = *config;
    read.window_size = {0, 0};
    ini_parse_string(text.c_str(), on_entry, &read);
    // A size comes whole or not at all.
    if (read.window_size.w == 0 || read.window_size.h == 0) {
        read.window_size = config->window_size;
    }
    *config = read;
}

void load_window_state(const std::string& path, WindowConfig* config) {
    if (path.empty()) {
        return;
    }
    // What a save killed on the way left behind goes, as on the card.
    platform::remove_stale_temporaries(directory_of(path), name_of(path));
    std::string text, problem;
    if (read_small_file(path, largest_file, &text, &problem)) {
        parse_window_state(text, config);
    } else if (!problem.empty()) {
        report(shown(path) + ": " + problem + "; the window's state is not read");
    }
}

std::string window_state_text(Layout layout, int scale, int width, int height, bool fullscreen) {
    return "# How the window was left; written by glimby-pixel as it ends.\n"
           "[window]\n"
           "layout = " +
           std::string(layout_name(layout)) +
           "\n"
           "scale = " +
           std::to_string(scale) +
           "\n"
           "width = " +
           std::to_string(width) +
           "\n"
           "height = " +
           std::to_string(height) +
           "\n"
           "fullscreen = " +
           yes_no_name(fullscreen) + "\n";
}

bool save_window_state(const std::string& path, const std::string& text, std::string* error) {
    const std::string dir = directory_of(path);
    if (!make_directories(dir)) {
        *error = shown(dir) + ": cannot create the directory";
        return false;
    }
    std::string problem;
    if (!platform::replace_file(dir, name_of(path), text, nullptr, &problem)) {
        *error = shown(path) + ": " + problem;
        return false;
    }
    return true;
}

}  // namespace host
