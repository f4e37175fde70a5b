#include "host/desktop/window_state.h"

#include <fcntl.h>
#include <ini.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/common/files.h"
#include "host/desktop/window_settings.h"

namespace host {

namespace {

// Big enough for any desktop, small enough that no arithmetic on it
// overflows.
constexpr uint64_t largest_side = 65536;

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
    return dir.empty() ? "" : dir + "/window.ini";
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
    if (path.empty() || is_directory(path)) {
        return;
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str().size() <= 4096) {
        parse_window_state(text.str(), config);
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
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    if (!make_directories(dir)) {
        *error = dir + ": cannot create the directory";
        return false;
    }
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    const int saved_errno = errno;
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
        *error = path + ": " + std::strerror(written ? errno : saved_errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace host
