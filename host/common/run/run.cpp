/*
 * Drives one run of the game in any of its three modes, from opening its inputs and outputs to
 * reporting what was not made as asked. The open calls fill in the session or the tape first;
 * start then puts the backend beneath the platform and starts the game, and frame is called until
 * it returns false. over_ holds the end of the run between calls, and only restore clears it. A
 * watching run leaves the host's frame output and stop request alone, so its set-up and teardown
 * reset less.
 */
#include "host/common/run/run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "game/frame_loop.h"
#include "game/progress.h"
#include "host/common/files/files.h"
#include "host/common/output/frame_output.h"
#include "host/common/output/output_failure.h"
#include "host/common/files/report.h"
#include "host/common/files/save_failure.h"
#include "host/common/run/session.h"
#include "platform/port.h"

namespace host {

Run::Run(Mode mode) : mode_(mode) { mode_ == Mode::Watch ? session_reset_game() : session_reset(); }

// A watching run may have lost the session to a later one, and shutting the game down then would
// end that other run. The resets come before the members are destroyed, while the objects the
// session points at still exist.
Run::~Run() {
    if (mode_ != Mode::Watch) {
        session_reset();
    } else if (holds_session()) {
        game::shut_down();
        session_reset_game();
    }
}

// Standard input as a replay: read once, whole, into a file of its own, as
// a replay is read twice. The file has no name left once it is open.
bool Run::open_replay(const std::string& path, Error* error) {
    if (path == standard_stream) {
        return open_standard_input_replay(error);
    }
    if (!replay_.open(path, error)) {
        error->located = true;
        return false;
    }
    replay_name_ = shown(path);
    use_start_highscore(replay_);
    set_replay(&replay_);
    return true;
}

bool Run::open_replay_text(const std::string& name, std::string text, Error* error) {
    if (!replay_.open_text(name, std::move(text), error)) {
        error->located = true;
        return false;
    }
    replay_name_ = name;
    use_start_highscore(replay_);
    set_replay(&replay_);
    return true;
}

bool Run::open_standard_input_replay(Error* error) {
    const char* tmp = std::getenv("TMPDIR");
    // A relative or empty TMPDIR falls back to /tmp. mkstemp writes the real name over the X's in
    // place, so temp names the actual file afterwards.
    std::string temp = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/glimby-pixel-replay.XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error->message = "--replay -: cannot keep standard input (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    char buffer[65536];
    ssize_t got = 0;
    bool written = true;
    // A pipe may deliver its data in pieces, so reading goes on until read returns 0, the end of
    // the input. A read interrupted by a signal is tried again.
    while (written && (got = ::read(STDIN_FILENO, buffer, sizeof buffer)) != 0) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        written = ::write(fd, buffer, static_cast<size_t>(got)) == got;
    }
    // Kept before close, which may change errno.
    const int read_errno = errno;
    ::close(fd);
    const std::string name = "standard input";
    bool opened = false;
    if (got < 0 || !written) {
        error->message = "--replay -: cannot read standard input (" + std::string(std::strerror(read_errno)) + ")";
    } else if (!(opened = replay_.open(temp, error, name))) {
        error->located = true;
    }
    ::unlink(temp.c_str());
    if (!opened) {
        return false;
    }
    replay_name_ = name;
    use_start_highscore(replay_);
    set_replay(&replay_);
    return true;
}

bool Run::open_recording(const std::string& path, Error* error) {
    if (!recorder_.open(path, error)) {
        return false;
    }
    add_recorder(&recorder_);
    return true;
}

bool Run::open_frame_log(const std::string& path, Error* error) { return frame_log_open(path, error); }

bool Run::open_dumps(const std::string& dir, const FrameSet& frames, Error* error) {
    // With no frames asked for, no directory is created.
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

bool Run::open_tape(ReplayReader* reader, const std::string& name, Error* error) {
    if (!tape_.load(reader, name, error)) {
        error->located = true;
        return false;
    }
    // No card: nothing the run does is saved anywhere.
    platform::sd_set_directory("");
    use_start_highscore(*reader);
    return true;
}

void Run::keep_runs(RunKeeper* keeper) {
    keeper_ = keeper;
    add_recorder(keeper->recorder());
}

void Run::start(const Backend* backend) {
    session_start(backend);
    if (mode_ == Mode::Watch) {
        set_tape(&tape_);
        session_aside(true);
    }
    // Read after session_start, which raises the count; holds_session compares against this value,
    // so a later start or reset shows as a mismatch.
    session_ = session_count();
    game::start();
    // What the game loaded decides its pages: the recordings say it first.
    const uint16_t highscore = game::progress().highscore;
    recorder_.begin(highscore);
    if (keeper_ != nullptr) {
        keeper_->begin();
    }
    started_ = true;
}

bool Run::frame() {
    if (over_) {
        return false;
    }
    // Only a checking run stops for a failed output; the other modes play on, and finish reports
    // the run as incomplete.
    over_ = !session_may_run() || (mode_ == Mode::Check && output_has_failed());
    if (!over_) {
        over_ = !game::frame();
        // The keeper also sees the frame that ended the run, but no frame run aside.
        if (keeper_ != nullptr && !session_is_aside()) {
            keeper_->after_frame();
        }
    }
    check_saves();
    return !over_;
}

void Run::snapshot(Snapshot* out) const { take_snapshot(out); }

void Run::restore(const Snapshot& snapshot) {
    restore_snapshot(snapshot);
    // A snapshot may date from before the run ended, and frame would refuse to go on from it while
    // over_ was set.
    over_ = false;
}

std::vector<std::string> Run::finish(bool* complete) {
    if (started_) {
        game::shut_down();
        // With started_ cleared, holds_session is false, so the destructor of a watching run does
        // not shut the game down a second time.
        started_ = false;
    }
    over_ = true;
    if (keeper_ != nullptr) {
        keeper_->finish();
    }
    // A save in progress completes (or fails) before the run ends.
    platform::sd_finish_saves();
    check_saves();
    std::vector<std::string> errors;
    if (replay_.changed()) {
        errors.push_back(replay_name_ + ": the replay changed while it played; its run ended there");
    }
    recorder_.close();
    Error unreached;
    // A run that an output failure cut short has said why already.
    if (!output_has_failed() && !frame_dumps_reached(&unreached)) {
        errors.push_back(unreached.message);
    }
    // Closing comes before *complete is worked out, so a failure recorded here makes the run
    // incomplete even when there is no message.
    frame_output_close();
    *complete = errors.empty() && !output_has_failed();
    return errors;
}

}  // namespace host
