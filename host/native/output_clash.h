// The files a run writes must be files of their own: two outputs on one
// file, or an output on the replay being read or on the save file, would
// leave only one of them.
#pragma once

#include <string>

#include "host/native/options.h"

namespace host {

// Whether the recording, the frame log, the images of --dump-frames, the
// replay and the save file in save_dir (the card's directory, empty for
// none) are all different files, by device and inode for files that exist
// and by the directory and name for those still to be made. The null device
// takes any number of outputs. False with a one-line message naming the
// options when two are one.
bool outputs_apart(const Options& options, const std::string& save_dir, Error* error);

}  // namespace host
