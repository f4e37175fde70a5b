#include "host/common/run.h"

#include "game/frame_loop.h"
#include "host/common/files.h"
#include "host/common/frame_output.h"
#include "host/common/output_failure.h"
#include "host/common/quoting.h"
#include "host/common/session.h"

namespace host {

Run::Run() { session_reset(); }

Run::~Run() { session_reset(); }

bool Run::open_replay(const std::string& path, std::string* error) {
    if (!replay_.open(path, error)) {
        return false;
    }
    replay_path_ = path;
    set_replay(&replay_);
    return true;
}

bool Run::open_recording(const std::string& path, std::string* error) {
    if (!recorder_.open(path, error)) {
        return false;
    }
    set_recorder(&recorder_);
    return true;
}

bool Run::open_frame_log(const std::string& path, std::string* error) { return frame_log_open(path, error); }

bool Run::open_dumps(const std::string& dir, const FrameSet& frames, std::string* error) {
    if (frames.empty()) {
        return true;
    }
    if (!make_directories(dir)) {
        *error = "--dump-dir " + shown_path(dir) + ": cannot create the directory";
        return false;
    }
    frame_dumps_set(dir, frames);
    return true;
}

void Run::play(const Backend* backend) {
    session_start(backend);
    game::main();
}

std::vector<std::string> Run::finish(bool* complete) {
    std::vector<std::string> errors;
    if (replay_.changed()) {
        errors.push_back(shown_path(replay_path_) + ": the replay changed while it played; its run ended there");
    }
    std::string message;
    if (!recorder_.close(&message)) {
        errors.push_back(message);
    }
    // A run that an output failure cut short has said why already.
    if (!output_has_failed() && !frame_dumps_reached(&message)) {
        errors.push_back(message);
    }
    if (!frame_output_close(&message)) {
        errors.push_back(message);
    }
    *complete = errors.empty() && !output_has_failed();
    return errors;
}

}  // namespace host
