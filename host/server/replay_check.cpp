#include "host/server/replay_check.h"

#include <string_view>

#include "game/progress.h"
#include "host/common/replay/replay.h"
#include "host/common/replay/share_link.h"
#include "host/common/run/run.h"
#include "host/common/run/session.h"

namespace host::server {

namespace {

// No picture shown and no live input: the run ends with the replay, and
// no one looks at the pictures, so the frames are not painted.
const Backend no_backend = {nullptr, nullptr, nullptr};

// The flights of the run as it plays: each clock read joins the flight on,
// or opens the next one once the last has crashed.
class FlightLog final : public ClockListener {
public:
    explicit FlightLog(RunRecord* record) : record_(record) {}

    void clock_read(uint64_t clock) override {
        if (record_->flights.empty() || record_->flights.back().ended) {
            record_->flights.emplace_back();
        }
        record_->flights.back().reads.push_back({frame_, clock});
    }

    // After each frame played: the flight on ends at its crash.
    void frame_played() {
        const game::Progress now = game::progress();
        if (now.flight_over && !over_ && !record_->flights.empty() && !record_->flights.back().ended) {
            Flight& flight = record_->flights.back();
            flight.ended = true;
            flight.score = now.score;
            flight.game_intact = now.game_intact;
        }
        over_ = now.flight_over;
        frame_++;
    }

    // Once the run is over: a flight still on scores what it has.
    void run_over() {
        if (!record_->flights.empty() && !record_->flights.back().ended) {
            const game::Progress now = game::progress();
            record_->flights.back().score = now.score;
            record_->flights.back().game_intact = now.game_intact;
        }
        record_->frames = frame_;
    }

private:
    RunRecord* record_;
    uint64_t frame_ = 0;  // of the frame being played, from 0
    bool over_ = false;
};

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

bool check_replay(const std::string& data, RunRecord* out, std::string* text, Error* error) {
    Error refused;
    if (!decode_share_link(data, text, &refused)) {
        *error = refused;
        return false;
    }
    // No card: the run's flights score the same whatever highscore it
    // says it began with, and nothing is written.
    Run run(Run::Mode::Check);
    if (!run.open_replay_text("run", *text, &refused)) {
        *error = refused;
        return false;
    }
    if (!frames_within_limit(*text)) {
        error->message = "the run is longer than two hours";
        return false;
    }
    *out = RunRecord{};
    FlightLog log(out);
    run.listen_to_clock(&log);
    run.start(&no_backend);
    while (run.frame()) {
        log.frame_played();
    }
    log.run_over();
    bool complete = false;
    run.finish(&complete);
    // The run opens no output: only a replay that changed leaves it
    // incomplete.
    if (!complete) {
        error->message = "the run changed while it played";
        return false;
    }
    return true;
}

}  // namespace host::server
