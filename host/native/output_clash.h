// The files a run writes must be files of their own: two outputs on one
// file, or an output on the replay being read, would leave only one of them.
#pragma once

#include <string>

#include "host/native/options.h"

namespace host {

// Whether the recording, the frame log, the images of --dump-frames and the
// replay are all different files, by device and inode for files that
// exist and by the directory and name for those still to be made. False
// with a one-line message naming the options when two are one.
bool outputs_apart(const Options& options, std::string* error);

}  // namespace host
