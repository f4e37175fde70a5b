// The desktop window's part of the start-up, built only with the window:
// the default configuration file, and the window opened with the settings
// of the configuration file, the last run and the command line.
#pragma once

#include <string>

#include "host/common/files/report.h"
#include "host/common/run/viewer.h"
#include "host/desktop/backend_sdl.h"
#include "host/native/options.h"

namespace host {

// --write-config: the defaults, with comments, into a new file (or to
// standard output for "-"); a file already there is the player's and stays
// as it is. False with a message.
bool write_default_config(const std::string& path, std::string* error);
// Opens the window; false with a message when it cannot be opened. save_dir
// is where the highscore is kept, for the help. The frames then run in it
// with run_in_window (host/desktop/backend_sdl.h).
// best_run is where the best run is kept, for the key that watches it; empty
// when runs are not kept.
bool open_configured_window(const Options& options, const std::string& save_dir, const std::string& best_run,
                            Error* error);
// --watch: opens the window as above, shows the viewer in it until it is
// closed, and closes it; the window's state is not kept. False with a
// message when it cannot be opened.
bool watch_in_configured_window(const Options& options, Viewer* viewer, Error* error);
// After a session whose player asked to watch the best run: it, in the
// viewer, in the same window.
void watch_best(const std::string& best_run);
// Called after the frames, when the window was opened.
void close_configured_window();

}  // namespace host
