/*
 * Takes one run of the game from its opened inputs and outputs, through its frames, to a list of
 * what went wrong. The open calls give the session the addresses of the replay and the recorder,
 * so they come before start, which puts the backend in place and starts the game. The host then
 * calls frame until it returns false, and finish to close the outputs.
 */
#include "host/common/run.h"

#include "game/frame_loop.h"
#include "host/common/files.h"
#include "host/common/frame_output.h"
#include "host/common/output_failure.h"
#include "host/common/report.h"
#include "host/common/save_failure.h"
#include "host/common/session.h"
#include "platform/port.h"

namespace host {

Run::Run() { session_reset(); }

// The body runs before the members are destroyed, so the session lets go of replay_ and recorder_
// while both still exist.
Run::~Run() { session_reset(); }

bool Run::open_replay(const std::string& path, Error* error) {
    if (!replay_.open(path, &error->message)) {
        error->located = true;
        return false;
    }
    replay_path_ = path;
    set_replay(&replay_);
    return true;
}

bool Run::open_recording(const std::string& path, Error* error) {
    if (!recorder_.open(path, &error->message)) {
        return false;
    }
    set_recorder(&recorder_);
    return true;
}

bool Run::open_frame_log(const std::string& path, Error* error) { return frame_log_open(path, &error->message); }

bool Run::open_dumps(const std::string& dir, const FrameSet& frames, Error* error) {
    if (frames.empty()) {
        return true;
    }
    if (!make_directories(dir)) {
        error->message = "--dump-dir " + shown(dir) + ": cannot create the directory";
        return false;
    }
    frame_dumps_set(dir, frames);
    return true;
}

void Run::start(const Backend* backend) {
    session_start(backend);
    game::start();
    started_ = true;
}

bool Run::frame() {
    // Evaluated left to right: once over_ is set, neither the session nor the game is asked again.
    over_ = over_ || !session_may_run() || !game::frame();
    check_saves();
    return !over_;
}

std::vector<std::string> Run::finish(bool* complete) {
    if (started_) {
        game::shut_down();
        started_ = false;
    }
    over_ = true;
    // A save in progress completes (or fails) before the run ends.
    platform::sd_finish_saves();
    check_saves();
    std::vector<std::string> errors;
    if (replay_.changed()) {
        errors.push_back(shown(replay_path_) + ": the replay changed while it played; its run ended there");
    }
    recorder_.close();
    std::string message;
    // A run that an output failure cut short has said why already.
    if (!output_has_failed() && !frame_dumps_reached(&message)) {
        errors.push_back(message);
    }
    // Closed before *complete is set, so that a failure recorded while closing still counts.
    frame_output_close();
    *complete = errors.empty() && !output_has_failed();
    return errors;
}

}  // namespace host
