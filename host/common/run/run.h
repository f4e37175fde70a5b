// One run of the game from start-up to teardown, in the same order for
// every kind of host and in every mode: the replay (or the tape), the
// recording and the frame output are opened before the game starts, the
// host's own loop drives the frames over its backend through the session
// (session.h), and the outputs are closed after the game shut down. What
// the run opened is closed when it goes out of scope, so an early return
// leaks nothing and leaves the session pointing at nothing that is gone.
// The run is the one driver of the game: playing, checking a replay and
// watching one in the viewer (viewer.h) are its modes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/run/backend.h"
#include "host/common/output/frame_set.h"
#include "host/common/replay/recorder.h"
#include "host/common/replay/replay.h"
#include "host/common/replay/replay_tape.h"
#include "host/common/run/snapshot.h"
#include "host/common/files/report.h"
#include "host/common/replay/run_keeper.h"
#include "host/common/run/session.h"

namespace host {

class Run {
public:
    enum class Mode {
        // The replay, if any, then the backend's live input.
        Play,
        // A replay's frames for their outputs, over a backend without live
        // input: the run ends at once when an output cannot be written, as
        // a run that is there to make them has nothing left to do.
        Check,
        // A tape the viewer goes back and forth in, on no card; its frames
        // are aside (session_aside) but for those the viewer logs. The
        // frame output and the stop request are the host's, kept over it.
        Watch,
    };

    // Starts from the state at program start (watching: the game's side).
    explicit Run(Mode mode = Mode::Play);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Each false with a one-line message in *error. A replay error names
    // its file and line. "-" is standard input for the replay, standard
    // output for the recording and the frame log.
    bool open_replay(const std::string& path, Error* error);
    // A replay's text in memory (a share link's), named `name` in messages.
    bool open_replay_text(const std::string& name, std::string text, Error* error);
    bool open_recording(const std::string& path, Error* error);
    bool open_frame_log(const std::string& path, Error* error);
    bool open_dumps(const std::string& dir, const FrameSet& frames, Error* error);
    // Watching: reads the opened replay whole onto the run's tape, which
    // the session reads as a replay; `name` is the replay's in messages
    // (the run too long, the file changed as it was read).
    bool open_tape(ReplayReader* reader, const std::string& name, Error* error);
    const ReplayTape& tape() const { return tape_; }
    // Keeps the session's runs worth keeping through the keeper, which must
    // outlive the run.
    void keep_runs(RunKeeper* keeper);
    // Tells the listener, which must outlive the run, the clock of each of
    // the run's frames that reads it (session.h).
    void listen_to_clock(ClockListener* listener) { set_clock_listener(listener); }

    // Puts the backend beneath the platform and runs the game's start-up.
    void start(const Backend* backend);
    // Runs one frame when one may run (no stop asked for, input left);
    // false once the run is over: then, or when START ended the frame, no
    // further frame runs.
    bool frame();
    // Between two frames: the whole running game and where the tape is; a
    // restore may run frames again after START ended them.
    void snapshot(Snapshot* out) const;
    void restore(const Snapshot& snapshot);
    // Whether the session is still this run's: another run started since,
    // or the session was reset, took it.
    bool holds_session() const { return started_ && session_ == session_count(); }
    // Shuts the game down, then closes the recording and the frame output:
    // a message for each thing the run did not make as asked (a replay that
    // changed while it played, an output not written completely, frames to
    // dump never reached), none when all went well. An output that failed
    // during the run has been reported then and counts here without a
    // second message.
    std::vector<std::string> finish(bool* complete);

private:
    bool open_standard_input_replay(Error* error);

    Mode mode_;
    std::string replay_name_;  // as messages show it
    ReplayReader replay_;
    ReplayTape tape_;
    uint64_t session_ = 0;  // session_count() when this run took the session
    Recorder recorder_;
    RunKeeper* keeper_ = nullptr;
    bool started_ = false;
    bool over_ = false;
};

}  // namespace host
