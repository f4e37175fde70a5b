// Writes the input of every frame of a live session as a replay file, so
// that a headless run of it reproduces the same game frame for frame.
#pragma once

#include <cstdio>
#include <string>

#include "platform/replay.h"

namespace platform {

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
    // Writes the last run and closes the file; false if anything failed.
    bool close(std::string* error);

private:
    void flush_run();

    FILE* file_ = nullptr;
    std::string path_;
    ReplayLine run_{};
};

}  // namespace platform
