#include "host/server/replay_check.h"

#include <string_view>

#include "game/frame_loop.h"
#include "game/progress.h"
#include "host/common/replay/replay.h"
#include "host/common/replay/share_link.h"
#include "platform/port.h"

namespace host::server {

namespace {

// The one run this process plays, as the port's functions see it.
ReplayReader* replay = nullptr;
RunRecord* record = nullptr;
uint64_t frame_index = 0;  // of the frame being played, from 0
uint64_t frame_clock = 0;
bool clock_read_this_frame = false;

void present(uint64_t, const uint8_t*, const uint8_t*) {}
bool running() { return !replay->exhausted(); }

void read_input(platform::HeldInput* held) {
    *held = platform::HeldInput{};
    frame_clock = 0;
    replay->next(held, &frame_clock);
    clock_read_this_frame = false;
}

uint64_t clock_ms() {
    if (!clock_read_this_frame) {
        clock_read_this_frame = true;
        if (record->flights.empty() || record->flights.back().ended) {
            record->flights.emplace_back();
        }
        record->flights.back().reads.push_back({frame_index, frame_clock});
    }
    return frame_clock;
}

// No one looks at the pictures: the frames are not painted.
bool picture_wanted() { return false; }

const platform::Port check_port = {present, running, read_input, clock_ms, picture_wanted};

// The frames the replay holds, without playing it; false past the limit.
bool frames_within_limit(std::string_view text) {
    uint64_t frames = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ReplayLine parsed{};
        Error ignored;
        if (parse_replay_line(line, &parsed, &ignored)) {
            frames += parsed.frames;
            if (parsed.frames > max_run_frames || frames > max_run_frames) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool check_replay(const std::string& data, RunRecord* out, std::string* text, std::string* error) {
    Error refused;
    ReplayReader reader;
    if (!decode_share_link(data, text, &refused) || !reader.open_text("run", *text, &refused)) {
        *error = refused.message;
        return false;
    }
    if (!frames_within_limit(*text)) {
        *error = "the run is longer than two hours";
        return false;
    }
    *out = RunRecord{};
    replay = &reader;
    record = out;
    frame_index = 0;
    // No card: the run's flights score the same whatever highscore it
    // says it began with, and nothing is written.
    platform::set_port(&check_port);
    game::start();
    bool over = false;
    while (!reader.exhausted() && game::frame()) {
        const game::Progress now = game::progress();
        if (now.flight_over && !over && !out->flights.empty() && !out->flights.back().ended) {
            Flight& flight = out->flights.back();
            flight.ended = true;
            flight.score = now.score;
            flight.game_intact = now.game_intact;
        }
        over = now.flight_over;
        frame_index++;
    }
    if (!out->flights.empty() && !out->flights.back().ended) {
        const game::Progress now = game::progress();
        out->flights.back().score = now.score;
        out->flights.back().game_intact = now.game_intact;
    }
    out->frames = frame_index;
    game::shut_down();
    platform::set_port(nullptr);
    replay = nullptr;
    record = nullptr;
    if (reader.changed()) {
        *error = "the run changed while it played";
        return false;
    }
    return true;
}

}  // namespace host::server
