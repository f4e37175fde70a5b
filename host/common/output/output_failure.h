// Write failures of the outputs asked for on the command line: the frame
// log, the recording and the frame images. Each output reports its first
// failed write here and writes no more; what happens then is the backend's
// choice: a headless run stops at once, the window goes on playing.
#pragma once

#include <string>

namespace host {

// Called by an output at its first failed write: says so at once, in one
// line on standard error.
void output_failed(const std::string& message);
// Whether an output has failed in this run (the exit status is then 1).
bool output_has_failed();
// Forgets the failures, as at program start.
void output_failures_reset();

}  // namespace host
