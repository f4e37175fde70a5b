// The host's command line.
#pragma once

#include <cstdint>
#include <string>

#include "host/common/output/frame_set.h"

namespace host {

struct Options {
    bool headless = false;
    std::string replay;
    std::string watch;  // --watch: the run (file or share link) to show in the viewer
    bool sd_given = false;
    std::string sd;
    std::string frame_log;
    std::string dump_dir;
    FrameSet dump_frames;
    std::string record;
    // The window's scale and layout as given, checked; empty when the
    // command line did not set them (when set, they win over the
    // configuration file and the last run's state).
    std::string scale;
    std::string layout;
    std::string config;        // --config: the configuration file instead of the usual one
    std::string write_config;  // --write-config: where to write the defaults
    // --link [FILE]: print the share link of the replay (the best run kept
    // when no FILE is given).
    bool link = false;
    std::string link_file;
    // --submit URL [--name NAME] [FILE|LINK]: send a run (the best run kept
    // when none is given) to the leaderboard at URL.
    std::string submit;
    std::string submit_name;
    std::string submit_run;
    bool help = false;
    bool version = false;
};

// Parses argv. False with a one-line message in *error on a bad command
// line; the checks that need the file system come later, in the host. A
// build without the window refuses the window's options, and a build
// without libpng refuses --dump-frames.
bool parse_options(int argc, const char* const* argv, Options* out, Error* error);
// The --help text.
std::string usage_text();

}  // namespace host
