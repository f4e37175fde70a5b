// What a worker says of the run it played: one line of JSON on its standard
// output, read back by the pool (worker_pool.h).
#pragma once

#include <cstdint>
#include <string>

#include "host/server/run_record.h"

namespace host::server {

struct Verdict {
    bool ranks = false;
    std::string refusal;  // why not, when it does not
    std::string id;       // the run's name: a hash of its replay text
    uint16_t score = 0;
    uint64_t frames = 0;
    ClockRead first_read{};
    ClockRead last_read{};
};

std::string verdict_line(const Verdict& verdict);
// False when the line is no verdict.
bool parse_verdict(const std::string& line, Verdict* verdict);

}  // namespace host::server
