// One run of the game from start-up to teardown, in the same order for
// every kind of host: the replay, the recording and the frame output are
// opened before the game's main, the backend runs beneath it, and the
// outputs are closed after it. What the run opened is closed when it goes
// out of scope, so an early return leaks nothing and leaves the session
// pointing at nothing that is gone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/backend.h"
#include "host/common/frame_set.h"
#include "host/common/recorder.h"
#include "host/common/replay.h"

namespace host {

class Run {
public:
    // Starts from the state at program start.
    Run();
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Each false with a one-line message in *error. A replay error names
    // its file and line.
    bool open_replay(const std::string& path, std::string* error);
    bool open_recording(const std::string& path, std::string* error);
    bool open_frame_log(const std::string& path, std::string* error);
    bool open_dumps(const std::string& dir, const FrameSet& frames, std::string* error);

    // Runs the game's main over the backend.
    void play(const Backend* backend);
    // Closes the recording and the frame output: a message for each thing
    // the run did not make as asked (a replay that changed while it played,
    // an output not written completely, frames to dump never reached), none
    // when all went well. An output that failed during the run has been
    // reported then and counts here without a second message.
    std::vector<std::string> finish(bool* complete);

private:
    std::string replay_path_;
    ReplayReader replay_;
    Recorder recorder_;
};

}  // namespace host
