/*
 * Run-length encodes a session's input: frame() counts equal frames in run_, and a differing frame
 * or close() writes them as one line. Zero frames in run_ means nothing is pending.
 */
#include "platform/recorder.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

bool same_frame(const ReplayLine& run, const HeldInput& held, uint64_t clock) {
    return run.held.keys == held.keys && run.held.touched == held.touched && run.held.px == held.px &&
           run.held.py == held.py && run.clock == clock;
}

}  // namespace

Recorder::~Recorder() {
    std::string ignored;
    close(&ignored);
}

bool Recorder::open(const std::string& path, std::string* error) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        *error = path + ": cannot write the recording: " + std::strerror(errno);
        return false;
    }
    std::fputs("# glimby-pixel recording: one frame a line\n", file_);
    return true;
}

void Recorder::frame(const HeldInput& held, uint64_t clock) {
    if (file_ == nullptr) {
        return;
    }
    HeldInput kept = held;
    // Cleaned before comparing, so that keys outside the mask or coordinates without a touch do
    // not split a run: three equal frames count 1, 2, 3 and give one line.
    kept.keys &= replay_key_mask();
    if (!kept.touched) {
        kept.px = kept.py = 0;
    }
    if (run_.frames > 0 && same_frame(run_, kept, clock)) {
        run_.frames++;
        return;
    }
    flush_run();
    run_ = ReplayLine{kept, true, clock, 1};
}

void Recorder::flush_run() {
    if (run_.frames > 0) {
        std::fputs(format_replay_line(run_).c_str(), file_);
        run_.frames = 0;
    }
}

bool Recorder::close(std::string* error) {
    if (file_ == nullptr) {
        return true;
    }
    flush_run();
    // Asked before fclose, after which the stream may not be touched; fclose can itself fail while
    // writing out the last buffered bytes.
    const bool failed = std::ferror(file_) != 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (failed || !closed) {
        *error = path_ + ": the recording could not be written completely";
        return false;
    }
    return true;
}

}  // namespace platform
