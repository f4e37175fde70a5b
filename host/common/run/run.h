// One run of the game from start-up to teardown, in the same order for
// every kind of host: the replay, the recording and the frame output are
// opened before the game starts, the host's own loop drives the frames over
// its backend, and the outputs are closed after the game shut down. What
// the run opened is closed when it goes out of scope, so an early return
// leaks nothing and leaves the session pointing at nothing that is gone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/run/backend.h"
#include "host/common/output/frame_set.h"
#include "host/common/replay/recorder.h"
#include "host/common/replay/replay.h"
#include "host/common/files/report.h"
#include "host/common/replay/run_keeper.h"

namespace host {

class Run {
public:
    // Starts from the state at program start.
    Run();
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
    // Keeps the session's runs worth keeping through the keeper, which must
    // outlive the run.
    void keep_runs(RunKeeper* keeper);

    // Puts the backend beneath the platform and runs the game's start-up.
    void start(const Backend* backend);
    // Runs one frame when one may run (no stop asked for, input left);
    // false once the run is over: then, or when START ended the frame, no
    // further frame runs.
    bool frame();
    // Shuts the game down, then closes the recording and the frame output:
    // a message for each thing the run did not make as asked (a replay that
    // changed while it played, an output not written completely, frames to
    // dump never reached), none when all went well. An output that failed
    // during the run has been reported then and counts here without a
    // second message.
    std::vector<std::string> finish(bool* complete);

private:
    bool open_standard_input_replay(Error* error);

    std::string replay_name_;  // as messages show it
    ReplayReader replay_;
    Recorder recorder_;
    RunKeeper* keeper_ = nullptr;
    bool started_ = false;
    bool over_ = false;
};

}  // namespace host
