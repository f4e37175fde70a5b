#include "host/common/recorder.h"

#include <cerrno>
#include <cstring>

#include "host/common/files.h"
#include "host/common/handheld_keys.h"
#include "host/common/output_failure.h"
#include "host/common/report.h"

namespace host {

namespace {

constexpr const char* header = "# glimby-pixel recording: one frame a line\n";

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
    std::fputs(header, file_);
    return true;
}

void Recorder::open_in_memory() {
    in_memory_ = true;
    memory_ = header;
}

void Recorder::begin(uint16_t highscore) { write(format_highscore_line(highscore)); }

void Recorder::frame(const HeldInput& held, uint64_t clock) {
    if (file_ == nullptr && !in_memory_) {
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
        check_written();
        if (file_ == nullptr && !in_memory_) {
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
    if (file_ != nullptr) {
        std::fputs(text.c_str(), file_);
    } else if (in_memory_) {
        memory_ += text;
    }
}

// The first failed write ends the recording: one with a gap would replay
// another game.
void Recorder::check_written() {
    if (file_ == nullptr || std::ferror(file_) == 0) {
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
    std::string lines;
    add_current(&pending_, &lines);
    flush_run(&pending_, &lines);
    write(lines);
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
