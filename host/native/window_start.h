// The desktop window's part of the start-up: its lines of --help, its
// options, the default configuration file, and the window opened with the
// settings of the configuration file, the last run and the command line.
// window_start.cpp is it; a build without the window links
// window_start_none.cpp instead, which has none of it.
#pragma once

#include <string>

#include "host/common/files/report.h"
#include "host/common/run/run.h"
#include "host/common/run/viewer.h"
#include "host/native/options.h"

namespace host {

// Whether this build has the window; without it only headless runs are
// left.
extern const bool window_built;

// --help: what the program does without options, the window's options and
// the window's keys ("" for the last two without the window).
std::string window_usage_what();
std::string window_usage_options();
std::string window_usage_keys();
// One of the window's options (options.cpp names them) and its value into *out; false with a
// one-line message in *error for a bad value.
bool window_option(const std::string& name, const std::string& value, Options* out, Error* error);

// --write-config: the defaults, with comments, into a new file (or to
// standard output for "-"); a file already there is the player's and stays
// as it is. False with a message.
bool write_default_config(const std::string& path, Error* error);
// Opens the window; false with a message when it cannot be opened. save_dir
// is where the highscore is kept, for the help. The frames then run in it
// with play_in_window.
// best_run is where the best run is kept, for the key that watches it; empty
// when runs are not kept.
bool open_configured_window(const Options& options, const std::string& save_dir, const std::string& best_run,
                            Error* error);
// The run's frames in the window opened above, until the player or a signal
// ends them.
void play_in_window(Run* run);
// After play_in_window: whether the player asked to watch the best run.
bool best_run_wanted();
// --watch: opens the window as above, shows the viewer in it until it is
// closed, and closes it; the window's state is not kept. False with a
// message when it cannot be opened.
bool watch_in_configured_window(const Options& options, Viewer* viewer, Error* error);
// After a session whose player asked to watch the best run: it, in the
// viewer, in the same window.
void watch_best(const std::string& best_run);
// Called after the frames, when the window was opened.
void close_configured_window();
// After the frames or the viewer: whether the display went away under the
// window, which ended them.
bool display_lost();

// The program loads the window as a module of its own
// (glimby-pixel-window.so) the first time one of the above is called, so
// that a headless run loads no SDL or X11 (window_module.cpp); the module
// hands them over as this record, named glimby_window_entry.
struct WindowEntry {
    std::string (*usage_what)();
    std::string (*usage_options)();
    std::string (*usage_keys)();
    bool (*option)(const std::string& name, const std::string& value, Options* out, Error* error);
    bool (*write_config)(const std::string& path, Error* error);
    bool (*open)(const Options& options, const std::string& save_dir, const std::string& best_run, Error* error);
    void (*play)(Run* run);
    bool (*best_wanted)();
    bool (*watch)(const Options& options, Viewer* viewer, Error* error);
    void (*watch_best)(const std::string& best_run);
    void (*close)();
    bool (*display_lost)();
};

}  // namespace host
