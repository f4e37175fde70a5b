#include "host/native/window_start.h"

// The headless runner alone: no window, none of its options (the command
// line refuses them by name), nothing to open.
namespace host {

const bool window_built = false;

std::string window_usage_what() {
    return "Flap the glimby through the pipes. This build has no window: it plays replays\n"
           "headless (--headless --replay FILE).\n";
}

std::string window_usage_options() { return ""; }
std::string window_usage_keys() { return ""; }

bool window_option(const std::string&, const std::string&, Options*, Error*) { return false; }
bool write_default_config(const std::string&, Error*) { return false; }
bool open_configured_window(const Options&, const std::string&, const std::string&, Error*) { return false; }
void play_in_window(Run*) {}
bool best_run_wanted() { return false; }
bool watch_in_configured_window(const Options&, Viewer*, Error*) { return false; }
void watch_best(const std::string&) {}
void close_configured_window() {}
bool display_lost() { return false; }

}  // namespace host
