#include "host/common/replay/run_keeper.h"

#include "game/progress.h"

namespace host {

void RunKeeper::begin() {
    recorder_.open_in_memory();
    recorder_.begin(game::progress().highscore);
}

void RunKeeper::after_frame() {
    frames_++;
    const game::Progress now = game::progress();
    // The frame in which a flight ended ends the run worth sharing.
    if (now.flight_over && !flight_over_) {
        to_last_game_over_ = recorder_.text();
        game_overs_++;
        if (now.new_highscore) {
            sink_->keep_best(to_last_game_over_, now.highscore);
        }
    }
    flight_over_ = now.flight_over;
}

void RunKeeper::finish() {
    if (frames_ > 0) {
        sink_->keep_session(recorder_.text());
    }
}

}  // namespace host
