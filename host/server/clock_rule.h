// Which runs rank, and with what score. The pipes' gaps come from the
// clock, so a run whose clock is made up could pick its pipes: within each
// flight every clock the game read must follow the one before by a frame at
// the handheld's rate for each frame between them (8 to 25 ms a frame),
// once allowed a longer step forward, across a pause. The score is the
// highest of a flight that crashed in an intact game.
#pragma once

#include <cstdint>
#include <string>

#include "host/server/run_record.h"

namespace host::server {

constexpr uint64_t min_frame_ms = 8;
constexpr uint64_t max_frame_ms = 25;

struct Judgement {
    bool ranks = false;
    std::string refusal;  // why not, when it does not
    uint16_t score = 0;
    // The first and the last clock read of the whole run, for a ticket.
    ClockRead first_read{};
    ClockRead last_read{};
};

Judgement judge(const RunRecord& record);

}  // namespace host::server
