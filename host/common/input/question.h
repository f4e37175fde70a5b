// The question before the player leaves a session, for every host and every
// mode: START (playing or watching) asks "Press Enter again to quit", naming
// the key or button pressed, and W during a flight asks before the best run
// takes the flight's place. Only the same press again, at least half a
// second and at most four seconds later, is the answer: a double tap or a
// bounced key is none. Anything else puts the question away; once the time
// is up, the host holds the game paused.
#pragma once

#include <cstdint>
#include <string>

namespace host {

enum class Leaving : uint8_t { Quit, WatchBest };

class Question {
public:
    static constexpr int64_t earliest_answer_ns = 500'000'000;
    static constexpr int64_t latest_answer_ns = 4'000'000'000;

    // What asks pressed at now_ns on the key named key_name: true when it is
    // the answer; otherwise the question is asked now, or still stands
    // unanswered when the press came too soon after it.
    bool press(Leaving what, const std::string& key_name, int64_t now_ns) {
        if (asking(now_ns) && what == what_) {
            if (now_ns - asked_ns_ < earliest_answer_ns) {
                return false;
            }
            dismiss();
            return true;
        }
        what_ = what;
        key_name_ = key_name;
        asked_ns_ = now_ns;
        open_ = true;
        return false;
    }
    void dismiss() { open_ = false; }
    bool asking(int64_t now_ns) const { return open_ && now_ns - asked_ns_ < latest_answer_ns; }
    // Asked, and the time to answer is up: the host holds the game and draws.
    bool expired(int64_t now_ns) const { return open_ && now_ns - asked_ns_ >= latest_answer_ns; }
    Leaving what() const { return what_; }
    // "Press Enter again to quit", "Press W again to watch the best run".
    std::string text() const {
        return "Press " + key_name_ + " again to " + (what_ == Leaving::Quit ? "quit" : "watch the best run");
    }

private:
    bool open_ = false;
    Leaving what_ = Leaving::Quit;
    std::string key_name_;
    int64_t asked_ns_ = 0;
};

}  // namespace host
