// Writes the input of every frame of a live session as a replay file, so
// that a headless run of it reproduces the same game frame for frame.
#pragma once

#include <string>

#include "host/common/output_file.h"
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
    // Writes the last run and closes the file; false if a write failed.
    // A write that fails is reported at once (output_failure.h), and the
    // recording ends there: one with a gap would replay another game.
    bool close();

private:
    void add_to_run(const HeldInput& held, uint64_t clock, bool clock_matters);
    void flush_run();

    OutputFile out_;
    ReplayLine run_{};
    bool run_clock_fixed_ = false;  // a frame of the run read its clock
    // The current frame, held back until it is known whether its clock is read.
    bool has_current_ = false;
    HeldInput current_{};
    uint64_t current_clock_ = 0;
    bool current_clock_used_ = false;
};

}  // namespace host
