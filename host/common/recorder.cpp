/*
 * Merges frames of equal input into runs and writes each run as one replay line. frame() holds its
 * frame back, because clock_used() may still mark it; the next frame() or close() passes it to
 * add_to_run(), which extends the run or flushes it and starts another.
 */
#include "host/common/recorder.h"

#include "host/common/handheld_keys.h"

namespace host {

namespace {

bool same_input(const HeldInput& a, const HeldInput& b) {
    return a.keys == b.keys && a.touched == b.touched && a.px == b.px && a.py == b.py;
}

}  // namespace

Recorder::~Recorder() { close(); }

bool Recorder::open(const std::string& path, std::string* error) {
    if (!out_.open(path, "the recording", error)) {
        return false;
    }
    out_.write("# glimby-pixel recording: one frame a line\n");
    return true;
}

void Recorder::frame(const HeldInput& held, uint64_t clock) {
    if (!out_.is_open()) {
        return;
    }
    HeldInput kept = held;
    kept.keys &= replayable_keys();
    // Leftover coordinates of an untouched screen would make same_input() split a run.
    if (!kept.touched) {
        kept.px = kept.py = 0;
    }
    if (has_current_) {
        add_to_run(current_, current_clock_, current_clock_used_);
        if (!out_.is_open()) {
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
    // A frame that did not read its clock fits any run of its input. Unread clock 100, read 116
    // and unread 133 give one line with clock=116 and *3; a read 150 next starts a new line.
    const bool clocks_agree = !clock_matters || !run_clock_fixed_ || run_.clock == clock;
    if (run_.frames > 0 && same_input(run_.held, held) && clocks_agree) {
        if (clock_matters && !run_clock_fixed_) {
            run_.clock = clock;
            run_clock_fixed_ = true;
        }
        run_.frames++;
        return;
    }
    // The old run must go out before run_ is overwritten.
    flush_run();
    run_ = ReplayLine{held, true, clock, 1};
    run_clock_fixed_ = clock_matters;
}

void Recorder::flush_run() {
    if (run_.frames > 0) {
        out_.write(format_replay_line(run_));
        run_.frames = 0;
    }
}

bool Recorder::close() {
    if (!out_.is_open()) {
        return out_.close();
    }
    if (has_current_) {
        add_to_run(current_, current_clock_, current_clock_used_);
        has_current_ = false;
    }
    flush_run();
    return out_.close();
}

}  // namespace host
