// Quitting asks first: START during live play pauses the game and shows
// "Press START again to quit"; a second START within a few seconds quits
// (the START then reaches the game, which ends on it). Anything else
// resumes; once the time is up the game is simply paused.
#pragma once

#include <cstdint>

namespace host {

class QuitPrompt {
public:
    static constexpr int64_t answer_ns = 4'000'000'000;

    // START pressed at now_ns: true when it is the answer (the game is to
    // quit), false when the question is asked now.
    bool start_pressed(int64_t now_ns) {
        if (asking(now_ns)) {
            until_ns_ = 0;
            return true;
        }
        until_ns_ = now_ns + answer_ns;
        return false;
    }
    void dismiss() { until_ns_ = 0; }
    bool asking(int64_t now_ns) const { return now_ns < until_ns_; }
    // Asked, and the time to answer is up: the window wants drawing.
    bool expired(int64_t now_ns) const { return until_ns_ != 0 && now_ns >= until_ns_; }

private:
    int64_t until_ns_ = 0;
};

}  // namespace host
