/*
 * Supplies the window's help text, takes its options, writes the default configuration, and opens,
 * runs and closes the window for the start-up code. Both ways of opening get their settings from
 * window_config, which relies on window_option having checked the option values earlier. A game's
 * calls come in a fixed order: open_configured_window, play_in_window, perhaps watch_best in the
 * same window, then close_configured_window. watch_in_configured_window opens and closes the
 * window itself. The record at the end gives these functions to a program that loads the code as a
 * module.
 */
#include "host/native/window_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/common/files/files.h"
#include "host/common/files/report.h"
#include "host/desktop/backend_sdl.h"
#include "host/desktop/config.h"
#include "host/desktop/viewer_window.h"
#include "host/desktop/window_settings.h"
#include "host/desktop/window_state.h"

namespace host {

// In the window's module the program that loads it says so itself
// (window_module.cpp): one definition in the process.
#ifndef GLIMBY_WINDOW_MODULE
const bool window_built = true;
#endif

std::string window_usage_what() {
    return "Flap the glimby through the pipes. Without options the game opens a window.\n";
}

// The scale range is put together from smallest_scale and largest_scale, so the help follows when
// those constants change.
std::string window_usage_options() {
    return std::string("  --watch FILE          show a replay file or a share link in the viewer\n") +
           "  --scale N             window scale, " + std::to_string(smallest_scale) + " to " +
           std::to_string(largest_scale) +
           " (default: the largest that fits)\n"
           "  --layout L            stacked (default), side or large\n"
           "  --config FILE         the configuration file (default:\n"
           "                        $XDG_CONFIG_HOME/glimby-pixel/glimby-pixel.ini)\n"
           "  --write-config FILE   write the default configuration, with comments, to a\n"
           "                        new FILE and exit\n";
}

std::string window_usage_keys() {
    return
        "\n"
        "Keys: A, B, X, Y, L, R on the same letters; Space is A as well; arrows are the\n"
        "D-pad; Q and E are ZL and ZR; Enter is START (pressed twice, it ends the\n"
        "game); Backspace is SELECT. The left mouse button on the bottom screen is the\n"
        "stylus. Gamepads: face buttons where the handheld has them (east A, south B,\n"
        "north X, west Y), shoulders L and R, triggers ZL and ZR, Start is START, Back\n"
        "is SELECT, the left stick the Circle Pad, the right stick the C-stick (or,\n"
        "after a click of it, a pointer on the bottom screen that the right trigger\n"
        "touches with).\n"
        "Escape or P (the pad's guide button) pauses and resumes, and so does a click;\n"
        "while paused, '.' runs one frame. Tab, held, runs the game fast, Left Shift\n"
        "slow. F1 shows the controls, F2 changes them, F9 the scaling, F10 the layout,\n"
        "F11 or Alt+Enter toggles fullscreen, F12 saves a screenshot, W ends the game\n"
        "and watches the best run kept, C copies its share link. Practice: F5 saves\n"
        "the game, F7 loads it, F6 held rewinds, F8 (or Y after a flight) leaves; its\n"
        "scores are not kept. Every key and button can be changed in the\n"
        "configuration file. A FILE of '-' is standard output\n"
        "(standard input for --replay).\n"
        "Watching (--watch): Space (or K, or Escape) plays and pauses, Left and Right\n"
        "(or ',' and '.') step a frame back and forward, '[' and ']' go 10 seconds back\n"
        "and forward, '-' and '=' change the speed (0.25x to 8x), Home and End go to\n"
        "the first and last frame, 0 to 9 to tenths of the run; a click or a drag on\n"
        "the seek bar goes to its frame.\n";
}

// Keeps the value's text in the options, not what it parses to: scale and layout are parsed here
// only to refuse a bad value while the command line is read, and window_config parses them again.
// The last branch takes every name not tested above as --write-config, so a new window option
// needs a branch of its own before it.
bool window_option(const std::string& name, const std::string& value, Options* out, Error* error) {
    int scale = 0;
    Layout layout{};
    if (name == "--watch") {
        out->watch = value;
    } else if (name == "--scale") {
        if (!parse_scale(value, &scale)) {
            error->message = "--scale wants " + scale_choices();
            return false;
        }
        out->scale = value;
    } else if (name == "--layout") {
        if (!parse_layout(value, &layout)) {
            error->message = "--layout wants " + layout_choices();
            return false;
        }
        out->layout = value;
    } else if (name == "--config") {
        out->config = value;
    } else {
        out->write_config = value;
    }
    return true;
}

bool write_default_config(const std::string& path, Error* error) {
    const std::string text = default_config_text();
    if (path == standard_stream) {
        // stdio may hold the text in its buffer, so a full disk can show only at the flush; both
        // results are needed to know it was written.
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            error->message = "--write-config -: cannot write standard output";
            return false;
        }
        return true;
    }
    // O_EXCL makes the test for an existing file and the creation one step, so a file already
    // there is never opened or changed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error->message = "--write-config " + shown(path) + ": " +
                 (errno == EEXIST ? std::string("the file exists; it is left as it is") : std::strerror(errno));
        return false;
    }
    // A short count is taken as a failure too; the write is not continued.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands first in the condition so that the descriptor is closed even when the write
    // failed. Removing the path afterwards takes away only a file this call made, since O_EXCL
    // refused an existing one.
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        error->message = "--write-config " + shown(path) + ": cannot write the file";
        return false;
    }
    return true;
}

namespace {

// The window's settings: the defaults, the configuration file over them,
// the state the last run left over that, the command line over all. Each
// bad entry of the file is one line on standard error; the game starts all
// the same.
WindowConfig window_config(const Options& options, std::vector<std::string>* warnings) {
    WindowConfig config;
    const std::string dir = config_directory();
    // --config wins over the default place. With neither an option nor a configuration directory
    // the path stays empty and no file is loaded.
    const std::string path = !options.config.empty() ? options.config : dir.empty() ? "" : dir + "/" + config_file_name;
    struct stat st;
    // Only a file asked for by name is reported missing here; a player who never made the default
    // one is not told so by this check.
    if (!options.config.empty() && ::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        warnings->push_back("--config " + shown(path) + ": no such file; the defaults are used");
    }
    if (!path.empty()) {
        load_config(path, &config, warnings);
        // "a/b.ini" gives the directory "a", and a bare "b.ini" gives ".", the current one.
        const size_t slash = path.rfind('/');
        config.config_dir = slash == std::string::npos ? "." : path.substr(0, slash);
    }
    // Said before the window is opened, so the lines reach standard error even when opening it
    // fails.
    for (const std::string& warning : *warnings) {
        report(warning);
    }
    config.named_pictures = pictures_named_in_user_dirs();
    // The state the last run left wins over the file, but for the entries
    // of the file edited since.
    config.configured = {config.layout, config.scale, config.scaling, config.fullscreen};
    config.config_file = path;
    config.state_file = window_state_path();
    // This must come after configured is filled above: the call is handed the whole config to
    // change, while configured keeps the values as they stood after the file. It must also come
    // before the command line's values, which would otherwise lose to the last run's.
    apply_window_state(load_window_state(config.state_file), &config);
    // Checked when the command line was read.
    if (!options.scale.empty()) {
        parse_scale(options.scale, &config.scale);
    }
    if (!options.layout.empty()) {
        parse_layout(options.layout, &config.layout);
    }
    if (!options.scale.empty() || !options.layout.empty()) {
        config.window_size = {0, 0};  // the size follows from what was asked for
    }
    return config;
}

// A player who starts the game from a menu sees no standard error: the
// window says the file's problems once too, the first of them whole.
void show_config_warnings(const std::vector<std::string>& warnings) {
    constexpr double seconds = 10;
    // Besides having nothing to show, an empty list would make size() - 1 below wrap round to a
    // huge number.
    if (warnings.empty()) {
        return;
    }
    const size_t more = warnings.size() - 1;
    // With three warnings the notice is the first one followed by " (2 more on standard error)".
    show_notice(warnings.front() +
                    (more == 0 ? "" : " (" + std::to_string(more) + " more on standard error)"),
                seconds);
}

}  // namespace

bool open_configured_window(const Options& options, const std::string& save_dir, const std::string& best_run,
                            Error* error) {
    std::vector<std::string> warnings;
    WindowConfig window = window_config(options, &warnings);
    window.save_dir = save_dir;
    window.best_run = best_run;
    if (!open_window(window, error)) {
        return false;
    }
    // The notice waits until the window is open; when opening fails the caller gets only the
    // error, and the warnings are already on standard error.
    show_config_warnings(warnings);
    return true;
}

bool watch_in_configured_window(const Options& options, Viewer* viewer, Error* error) {
    std::vector<std::string> warnings;
    WindowConfig window = window_config(options, &warnings);
    // Cleared only after window_config has read the state, so the viewer's window still starts
    // from what the last run left but is given no file to keep its own state in.
    window.state_file.clear();
    if (!open_window(window, error)) {
        return false;
    }
    show_config_warnings(warnings);
    watch_in_window(viewer);
    close_window();
    return true;
}

// Runs in the window the game has just used, so it must be called before close_configured_window,
// which it leaves to the caller. A run that cannot be read is only reported: nothing is returned,
// and the exit status of the game stands.
void watch_best(const std::string& best_run) {
    // Declared before the viewer, which is given a pointer to it, so that it is destroyed after
    // the viewer.
    ReplayReader reader;
    Viewer viewer;
    Error error;
    if (!reader.open(best_run, &error)) {
        report(Error{error.message, true});
        return;
    }
    if (!viewer.open(&reader, shown(best_run), &error)) {
        report(error);
        return;
    }
    watch_in_window(&viewer);
}

void play_in_window(Run* run) { run_in_window(run); }

// host_run asks this after play_in_window has returned and before the window is closed.
bool best_run_wanted() { return window_watch_best_asked(); }

void close_configured_window() { close_window(); }

// host_run asks while the window is still open, but after --watch the question comes when
// close_window has already run, so the answer has to outlast the window.
bool display_lost() { return window_display_lost(); }

}  // namespace host

// What the program finds in the window's module.
extern "C" const host::WindowEntry glimby_window_entry = {
    host::window_usage_what,   host::window_usage_options, host::window_usage_keys,
    host::window_option,       host::write_default_config, host::open_configured_window,
    host::play_in_window,      host::best_run_wanted,      host::watch_in_configured_window,
    host::watch_best,          host::close_configured_window, host::display_lost,
};
