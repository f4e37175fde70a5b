// One run of the game as the host drives it: the backend beneath the
// platform, the replay to read input from, the recording to write, the
// frame log and dumps fed from every presented frame, and the stop request
// of a signal. The game never sees these.
#pragma once

#include "host/common/files/stop_request.h"
#include "host/common/run/backend.h"
#include "host/common/replay/recorder.h"
#include "host/common/replay/replay.h"

namespace host {

// Called by the start-up code before the game's main: fills in the
// platform's port with this backend (and the replay, recorder and frame
// output below).
void session_start(const Backend* backend);
// Called before the game's main; null for none.
void set_replay(ReplayReader* replay);
// Called before the game's main, for each recording of the session: the
// one asked for and the run keeper's (run_keeper.h).
void add_recorder(Recorder* recorder);
// Called by the host's frame loop before every frame: whether another may
// run. False once a stop was asked for, or when there is no input for it
// (the replay has run out and the backend has no live input).
bool session_may_run();
// Practice (the window's save states and rewind): while on, the frames
// that run are a side branch of the session, which its host puts back as
// it was when practice began. They reach no recording, no frame log and
// no dump; the run keeper sees none of them either.
void session_practise(bool on);
bool session_practising();
// Puts back every piece of the host's run state and the platform's, as at
// program start: no backend, replay, recorder, frame output or stop request.
void session_reset();

}  // namespace host
