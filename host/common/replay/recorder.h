// Writes the input of every frame of a live session as a replay, to a file
// or into memory, so that a headless run of it reproduces the same game
// frame for frame.
#pragma once

#include <cstdint>
#include <string>

#include "host/common/output/output_file.h"
#include "host/common/replay/replay.h"

namespace host {

class Recorder {
public:
    Recorder() = default;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder();

    // Creates the file; false with a one-line message on failure.
    bool open(const std::string& path, Error* error);
    // Records into memory instead, for text().
    void open_in_memory();
    // Called once the game has started, before its first frame: the
    // highscore it loaded, which decides what its pages show.
    void begin(uint16_t highscore);
    // Called once per frame by scan_input with what the game is given.
    void frame(const HeldInput& held, uint64_t clock);
    // Called when the game reads the clock of the current frame. Only such
    // frames need their own clock; the others can join a run of the same
    // input whatever their clock, so a live recording merges into *N lines.
    void clock_used();
    // A recording in memory up to the frame just run, as close() would
    // leave it.
    std::string text() const;
    // Writes the last run and closes the file; false if a write failed.
    // A write that fails is reported at once (output_failure.h), and the
    // recording ends there: one with a gap would replay another game.
    bool close();

private:
    // The lines not yet written: a run of frames of the same input, and the
    // current frame, held back until it is known whether its clock is read.
    struct Pending {
        ReplayLine run{};
        bool run_clock_fixed = false;  // a frame of the run read its clock
        bool has_current = false;
        HeldInput current{};
        uint64_t current_clock = 0;
        bool current_clock_used = false;
    };
    // Moves the current frame into the run; a line that can take no more
    // goes to *out.
    static void add_current(Pending* pending, std::string* out);
    static void flush_run(Pending* pending, std::string* out);
    bool recording() const { return out_.is_open() || in_memory_; }
    void write(const std::string& text);

    OutputFile out_;
    bool in_memory_ = false;
    std::string memory_;
    Pending pending_;
};

}  // namespace host
