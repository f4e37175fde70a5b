// The host's command line.
#pragma once

#include <cstdint>
#include <string>
#include "host/common/frame_set.h"

namespace platform {

enum class Layout { Stacked, Side, Large };

struct Options {
    bool headless = false;
    std::string replay;
    bool sd_given = false;
    std::string sd;
    std::string frame_log;
    std::string dump_dir;
    FrameSet dump_frames;
    std::string record;
    int scale = 2;
    Layout layout = Layout::Stacked;
    bool help = false;
    bool version = false;
};

// Parses argv. False with a one-line message in *error on a bad command
// line; the checks that need the file system come later, in the host.
bool parse_options(int argc, const char* const* argv, Options* out, std::string* error);
// The --help text.
std::string usage_text();

}  // namespace platform
