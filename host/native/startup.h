// The host start-up code: everything before the game's main and after it.
#pragma once

namespace host {

// Parses the options, sets up the SD card directory, the replay, the frame
// log and the chosen backend, runs the game's main and tears down after it.
// Returns the process exit status: 0 on a normal end, 1 when an output could
// not be written, a frame to dump was never reached, the replay changed
// while it played or a highscore could not be saved, 2 on a bad command line
// or replay file, 128 + the signal number after SIGINT, SIGTERM or SIGHUP.
int host_run(int argc, const char* const* argv);

}  // namespace host
