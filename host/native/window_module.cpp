// The program's side of the window: the module glimby-pixel-window.so,
// which holds the window and links SDL and X11, is loaded the first time
// the command line needs the window (its --help lines, one of its options,
// opening it), so a headless run starts without those libraries.
#include <string>

#include "host/native/program_module.h"
#include "host/native/window_start.h"

namespace host {

const bool window_built = true;

namespace {

Error problem;

const WindowEntry* window() {
    static const WindowEntry* const entry = static_cast<const WindowEntry*>(
        program_module_entry("glimby-pixel-window.so", "glimby_window_entry", &problem));
    return entry;
}

std::string cannot_load() { return "the window cannot be loaded: " + problem.message; }

}  // namespace

std::string window_usage_what() {
    return window() != nullptr ? window()->usage_what()
                               : "Flap the glimby through the pipes. " + cannot_load() +
                                     "; replays play headless (--headless --replay FILE).\n";
}
std::string window_usage_options() { return window() != nullptr ? window()->usage_options() : ""; }
std::string window_usage_keys() { return window() != nullptr ? window()->usage_keys() : ""; }

bool window_option(const std::string& name, const std::string& value, Options* out, Error* error) {
    if (window() == nullptr) {
        error->message = name + ": " + cannot_load();
        return false;
    }
    return window()->option(name, value, out, error);
}

bool write_default_config(const std::string& path, Error* error) {
    if (window() == nullptr) {
        error->message = "--write-config: " + cannot_load();
        return false;
    }
    return window()->write_config(path, error);
}

bool open_configured_window(const Options& options, const std::string& save_dir, const std::string& best_run,
                            Error* error) {
    if (window() == nullptr) {
        error->message = cannot_load();
        return false;
    }
    return window()->open(options, save_dir, best_run, error);
}

// The rest come only after the window was opened, so the module is there.
void play_in_window(Run* run) { window()->play(run); }
bool best_run_wanted() { return window()->best_wanted(); }

bool watch_in_configured_window(const Options& options, Viewer* viewer, Error* error) {
    if (window() == nullptr) {
        error->message = cannot_load();
        return false;
    }
    return window()->watch(options, viewer, error);
}

void watch_best(const std::string& best_run) { window()->watch_best(best_run); }
void close_configured_window() { window()->close(); }
bool display_lost() { return window()->display_lost(); }

}  // namespace host
