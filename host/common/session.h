// What the host start-up code hands the platform layer for one run: the
// backend, the replay to read input from, the recording to write, and the
// stop request of a signal. The game never sees these.
#pragma once

#include "host/common/backend.h"
#include "host/common/recorder.h"
#include "host/common/replay.h"

namespace platform {

// Called by the host before the game's main; null for none.
void set_replay(ReplayReader* replay);
void set_recorder(Recorder* recorder);
// Called from a signal handler: app_running says stop from now on.
void request_stop(int signal_number);
// The signal that asked to stop, 0 for none.
int stop_signal();
// Clears all of the above, the backend and the input state, as at program
// start.
void session_reset();

// Called by app_running: whether another frame's input can come, from the
// replay or from the backend's live input.
bool session_has_input();
// Called by scan_input: this frame's held input, from the replay while it
// lasts and then from the backend; latches the frame's clock and records.
void session_read_frame(HeldInput* held);
// The clock latched by the last session_read_frame; the recording keeps it
// for the frames that read it.
uint64_t session_clock();

}  // namespace platform
