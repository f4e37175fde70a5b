// The runs of a live session worth keeping: the session recorded in memory
// from its first frame, with the highscore the game loaded at its start
// (which decides what its pages show), handed on when a flight raises the
// highscore (the session up to that game over) and when the session ends.
// Where they are kept is the host's: files natively, the browser's storage
// in the page.
#pragma once

#include <cstdint>
#include <string>

#include "host/common/replay/recorder.h"

namespace host {

class RunSink {
public:
    virtual ~RunSink() = default;
    // The session up to the game over of a flight that raised the highscore
    // (in this session's eyes: the card may hold more by now), and its score.
    virtual void keep_best(const std::string& run, uint16_t score) = 0;
    // The whole session, when it ended; never for a session of no frame.
    virtual void keep_session(const std::string& run) = 0;
};

class RunKeeper {
public:
    explicit RunKeeper(RunSink* sink) : sink_(sink) {}
    RunKeeper(const RunKeeper&) = delete;
    RunKeeper& operator=(const RunKeeper&) = delete;

    // The recording the session feeds (session.h add_recorder).
    Recorder* recorder() { return &recorder_; }
    // Called once the game has started, before its first frame.
    void begin();
    // Called after every frame the session ran.
    void after_frame();
    // Called once the session has ended.
    void finish();
    // The session up to its last game over; empty before the first.
    const std::string& to_last_game_over() const { return to_last_game_over_; }
    // The flights ended so far, so that the host can tell when another has.
    uint64_t game_overs() const { return game_overs_; }

private:
    RunSink* sink_;
    Recorder recorder_;
    bool flight_over_ = false;
    uint64_t frames_ = 0;
    uint64_t game_overs_ = 0;
    std::string to_last_game_over_;
};

}  // namespace host
