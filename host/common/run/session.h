// The session: the one port beneath the platform in every mode, for a run
// as the host drives it. It holds the backend beneath the platform, where
// the input comes from (a replay read as it goes, or a tape the viewer goes
// back and forth in), the recordings to write, the frame log and dumps fed
// from every presented frame, the frame on display and the stop request of
// a signal. The game never sees these. Run (run.h) fills it in.
#pragma once

#include <cstdint>

#include "host/common/files/stop_request.h"
#include "host/common/replay/recorder.h"
#include "host/common/replay/replay.h"
#include "host/common/replay/replay_tape.h"
#include "host/common/run/backend.h"

namespace host {

// Puts the session's port beneath the platform, over this backend (and the
// replay or tape, recorders and frame output below).
void session_start(const Backend* backend);
// Called before the game's main; null for none.
void set_replay(ReplayReader* replay);
// The viewer's input: the tape's frames from its first on, in place of a
// replay; null for none. The tape must outlive the session's use of it.
void set_tape(const ReplayTape* tape);
// Called before the game's main, for each recording of the session: the
// one asked for and the run keeper's (run_keeper.h).
void add_recorder(Recorder* recorder);
// Told the clock of each frame that reads it, once a frame however often
// the game asks, but of no frame aside: the leaderboard's check judges a
// run's clock by these.
class ClockListener {
public:
    virtual void clock_read(uint64_t clock) = 0;

protected:
    ~ClockListener() = default;
};
// Null for none. The listener must outlive the session's use of it.
void set_clock_listener(ClockListener* listener);
// Called before every frame: whether another may run. False once a stop
// was asked for, or when there is no input for it (the replay or tape has
// run out and the backend has no live input).
bool session_may_run();
// Frames aside (the window's practice, the viewer's moves): while on, the
// frames that run are a side branch of the session, which its host puts
// back as it was. They reach no recording, no frame log and no dump; the
// run keeper sees none of them either.
void session_aside(bool on);
bool session_is_aside();
// The frame last presented: its number (from 1; 0 before the first) and
// what it showed, the top buffer and the bottom image. Null before the
// first frame.
struct OnDisplay {
    uint64_t frame;
    const uint8_t* top;
    const uint8_t* bottom;
};
OnDisplay session_on_display();
// For a backend that shows nothing itself (the viewer's host shows the
// frame on display when it likes): the first frame whose picture is looked
// at; the frames before it, run on the way there, are not painted unless
// the frame output wants them.
void session_show_from(uint64_t frame);
// Counts the sessions put in place: a holder that finds another count than
// the one it started with no longer holds the session.
uint64_t session_count();
// Puts back the session's game side as at program start: no backend,
// replay, tape, recorder, clock listener or frames aside, and the platform's
// state. The frame output and the stop request stay as they are: the host
// of a viewer keeps them over it.
void session_reset_game();
// Puts back every piece of the host's run state and the platform's, as at
// program start: the game side, the frame output, the failures told and
// the stop request.
void session_reset();

}  // namespace host
