/*
 * Decides whether a replayed run ranks and with what score. judge takes the flights in order and
 * has clock_fault compare neighbouring clock reads; one fault refuses the whole run, whatever its
 * other flights scored. On the way it gathers the best score and the outermost clock reads.
 */
#include "host/server/clock_rule.h"

namespace host::server {

namespace {

// The first step of the flight that breaks the rule, as a refusal; empty
// when none does.
std::string clock_fault(const Flight& flight, size_t number) {
    bool paused = false;
    // Starts at the second read, so a flight with one read or none cannot break the rule.
    for (size_t i = 1; i < flight.reads.size(); i++) {
        const ClockRead& before = flight.reads[i - 1];
        const ClockRead& now = flight.reads[i];
        const std::string where = "in flight " + std::to_string(number) + " at frame " + std::to_string(now.frame);
        if (now.clock < before.clock) {
            return "the clock goes backward " + where;
        }
        if (now.clock == before.clock) {
            return "the clock stands still " + where;
        }
        const uint64_t frames = now.frame - before.frame;
        // Cannot wrap: the checks above leave only a clock that moved forward.
        const uint64_t step = now.clock - before.clock;
        // Both products fit: a run has at most two hours of frames.
        if (step < frames * min_frame_ms) {
            return "the clock runs faster than the frames " + where;
        }
        if (step > frames * max_frame_ms) {
            // The first long step in a flight passes as its pause, the second is refused.
            if (paused) {
                return "the clock runs slower than the frames (slow motion) " + where;
            }
            paused = true;
        }
    }
    return {};
}

}  // namespace

Judgement judge(const RunRecord& record) {
    Judgement judgement;
    bool found = false;
    bool any_read = false;
    for (size_t i = 0; i < record.flights.size(); i++) {
        const Flight& flight = record.flights[i];
        const std::string fault = clock_fault(flight, i + 1);
        if (!fault.empty()) {
            judgement.refusal = fault;
            return judgement;
        }
        if (!flight.reads.empty()) {
            if (!any_read) {
                judgement.first_read = flight.reads.front();
                any_read = true;
            }
            judgement.last_read = flight.reads.back();
        }
        // found lets a flight with score 0 count, which the comparison alone would miss.
        if (flight.ended && flight.game_intact && (!found || flight.score > judgement.score)) {
            found = true;
            judgement.score = flight.score;
        }
    }
    if (!found) {
        judgement.refusal =
            record.flights.empty() ? "the run flies no flight" : "the run has no flight that crashed in an intact game";
        return judgement;
    }
    judgement.ranks = true;
    return judgement;
}

}  // namespace host::server
