// Writes the input of every frame of a live session as a replay file, so
// that a headless run of it reproduces the same game frame for frame.
#pragma once

#include <cstdio>
#include <string>

#include "host/common/replay.h"

namespace host {

class Recorder {
public:
    Recorder() = default;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder();

    // Creates the file; false with a one-line message on failure.
    bool open(const std::string& path, std::string* error);
    // Called once per frame by scan_input with what the game is given.
    void frame(const HeldInput& held, uint64_t clock);
    // Called when the game reads the clock of the current frame. Only such
    // frames need their own clock; the others can join a run of the same
    // input whatever their clock, so a live recording merges into *N lines.
    void clock_used();
    // Writes the last run and closes the file; false if its last writes
    // failed. A write that fails during the run has been reported by then
    // (output_failure.h), and the recording ended there.
    bool close(std::string* error);

private:
    void add_to_run(const HeldInput& held, uint64_t clock, bool clock_matters);
    void flush_run();
    void check_written();

    FILE* file_ = nullptr;
    std::string path_;
    ReplayLine run_{};
    bool run_clock_fixed_ = false;  // a frame of the run read its clock
    // The current frame, held back until it is known whether its clock is read.
    bool has_current_ = false;
    HeldInput current_{};
    uint64_t current_clock_ = 0;
    bool current_clock_used_ = false;
};

}  // namespace host
