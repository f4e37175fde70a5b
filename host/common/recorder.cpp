#include "host/common/recorder.h"

#include <cerrno>
#include <cstring>

#include "host/common/files.h"
#include "host/common/handheld_keys.h"
#include "host/common/output_failure.h"
#include "host/common/report.h"

namespace host {

namespace {

bool same_input(const HeldInput& a, const HeldInput& b) {
    return a.keys == b.keys && a.touched == b.touched && a.px == b.px && a.py == b.py;
}

}  // namespace

Recorder::~Recorder() {
    std::string ignored;
    close(&ignored);
}

bool Recorder::open(const std::string& path, std::string* error) {
    path_ = output_name(path);
    file_ = open_output(path);
    if (file_ == nullptr) {
        *error = shown(path_) + ": cannot write the recording: " + std::strerror(errno);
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
    kept.keys &= replayable_keys();
    if (!kept.touched) {
        kept.px = kept.py = 0;
    }
    if (has_current_) {
        add_to_run(current_, current_clock_, current_clock_used_);
        check_written();
        if (file_ == nullptr) {
            return;
        }
    }
    has_current_ = true;
    current_ = kept;
    current_clock_ = clock;
    current_clock_used_ = false;
}

void Recorder::clock_used() { current_clock_used_ = true; }

void Recorder::add_to_run(const HeldInput& held, uint64_t clock, bool clock_matters) {
    const bool clocks_agree = !clock_matters || !run_clock_fixed_ || run_.clock == clock;
    if (run_.frames > 0 && same_input(run_.held, held) && clocks_agree) {
        if (clock_matters && !run_clock_fixed_) {
            run_.clock = clock;
            run_clock_fixed_ = true;
        }
        run_.frames++;
        return;
    }
    flush_run();
    run_ = ReplayLine{held, true, clock, 1};
    run_clock_fixed_ = clock_matters;
}

void Recorder::flush_run() {
    if (run_.frames > 0) {
        std::fputs(format_replay_line(run_).c_str(), file_);
        run_.frames = 0;
    }
}

// The first failed write ends the recording: one with a gap would replay
// another game.
void Recorder::check_written() {
    if (std::ferror(file_) == 0) {
        return;
    }
    const int error_number = errno;
    std::fclose(file_);
    file_ = nullptr;
    output_failed(shown(path_) + ": cannot write the recording: " + std::strerror(error_number));
}

bool Recorder::close(std::string* error) {
    if (file_ == nullptr) {
        return true;
    }
    if (has_current_) {
        add_to_run(current_, current_clock_, current_clock_used_);
        has_current_ = false;
    }
    flush_run();
    const bool failed = std::ferror(file_) != 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (failed || !closed) {
        *error = shown(path_) + ": the recording could not be written completely";
        return false;
    }
    return true;
}

}  // namespace host
