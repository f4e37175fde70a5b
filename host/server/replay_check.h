// Plays a run headless, on no card, as fast as it goes, and records what
// the rules need of it. The game keeps one record per process, so a process
// plays one run (the worker, verify_main.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "host/common/files/report.h"
#include "host/server/run_record.h"

namespace host::server {

// Two hours of frames at the handheld's rate: longer runs are refused
// before they play.
constexpr uint64_t max_run_frames = 7200ull * 268111856 / 4481136;

// False with what is wrong in *error: DATA that is no share link, a replay
// that is bad, or one longer than max_run_frames.
bool check_replay(const std::string& data, RunRecord* record, std::string* text, Error* error);

}  // namespace host::server
