/*
 * Records frames as run-length replay lines, into a file or a string. frame() parks the newest
 * frame in pending_ until the following call, so that clock_used() can still mark it;
 * add_current() then joins it to the run or emits the finished run as text for write(). The static
 * helpers work on the Pending they are given, which lets text() finish a copy while recording goes
 * on.
 */
#include "host/common/replay/recorder.h"

#include "host/common/input/handheld_keys.h"

namespace host {

namespace {

constexpr const char* header = "# glimby-pixel recording: one frame a line\n";

bool same_input(const HeldInput& a, const HeldInput& b) {
    return a.keys == b.keys && a.touched == b.touched && a.px == b.px && a.py == b.py;
}

}  // namespace

Recorder::~Recorder() { close(); }

bool Recorder::open(const std::string& path, Error* error) {
    if (!out_.open(path, "the recording", error)) {
        return false;
    }
    out_.write(header);
    return true;
}

void Recorder::open_in_memory() {
    in_memory_ = true;
    memory_ = header;
}

// Needs open() or open_in_memory() first, as write() drops text when neither is active. The replay
// reader takes this line only ahead of the first frame.
void Recorder::begin(uint16_t highscore) { write(format_highscore_line(highscore)); }

void Recorder::frame(const HeldInput& held, uint64_t clock) {
    if (!recording()) {
        return;
    }
    HeldInput kept = held;
    kept.keys &= replayable_keys();
    if (!kept.touched) {
        kept.px = kept.py = 0;
    }
    if (pending_.has_current) {
        std::string line;
        add_current(&pending_, &line);
        write(line);
        // A failed write can end the recording, and then no new frame is taken in.
        if (!recording()) {
            return;
        }
    }
    pending_.has_current = true;
    pending_.current = kept;
    pending_.current_clock = clock;
    pending_.current_clock_used = false;
}

void Recorder::clock_used() { pending_.current_clock_used = true; }

void Recorder::add_current(Pending* pending, std::string* out) {
    if (!pending->has_current) {
        return;
    }
    pending->has_current = false;
    const bool clock_matters = pending->current_clock_used;
    const uint64_t clock = pending->current_clock;
    ReplayLine& run = pending->run;
    // With equal input, only two read clocks that differ force a split: read 50 then read 66 make
    // two lines, while unread 50 then read 66 make one with clock=66 and *2.
    const bool clocks_agree = !clock_matters || !pending->run_clock_fixed || run.clock == clock;
    if (run.frames > 0 && same_input(run.held, pending->current) && clocks_agree) {
        if (clock_matters && !pending->run_clock_fixed) {
            run.clock = clock;
            pending->run_clock_fixed = true;
        }
        run.frames++;
        return;
    }
    flush_run(pending, out);
    run = ReplayLine{pending->current, true, clock, 1};
    pending->run_clock_fixed = clock_matters;
}

void Recorder::flush_run(Pending* pending, std::string* out) {
    if (pending->run.frames > 0) {
        *out += format_replay_line(pending->run);
        pending->run.frames = 0;
    }
}

std::string Recorder::text() const {
    Pending pending = pending_;
    std::string text = memory_;
    add_current(&pending, &text);
    flush_run(&pending, &text);
    return text;
}

void Recorder::write(const std::string& text) {
    if (out_.is_open()) {
        out_.write(text);
    } else if (in_memory_) {
        memory_ += text;
    }
}

bool Recorder::close() {
    // In memory the pending frames stay as they are, so text() still gives the whole recording
    // after close().
    if (out_.is_open()) {
        std::string lines;
        add_current(&pending_, &lines);
        flush_run(&pending_, &lines);
        out_.write(lines);
    }
    return out_.close();
}

}  // namespace host
