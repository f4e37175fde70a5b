// The runs folder of the desktop program, $XDG_DATA_HOME/glimby-pixel/runs:
// best.replay, the session that set the highscore on the card, up to that
// game over; and the last few sessions whole,
// session-YYYYMMDD-HHMMSS-mmm.replay (UTC, to the millisecond it ended), the
// oldest removed beyond the last five. Every file goes in by atomic replace
// (files.h replace_file), so a run cut short by a crash leaves the old file
// whole. A file that cannot be written is said once, and the game goes on.
#pragma once

#include <string>
#include <utility>

#include "host/common/replay/run_keeper.h"

namespace host {

class RunsFolder : public RunSink {
public:
    // The number of whole sessions kept.
    static constexpr int sessions_kept = 5;

    // The folder is made when a run is first kept.
    explicit RunsFolder(std::string dir) : dir_(std::move(dir)) {}
    std::string best_path() const { return dir_ + "/best.replay"; }
    void keep_best(const std::string& run) override;
    void keep_session(const std::string& run) override;

private:
    void write(const std::string& path, const std::string& text);
    void prune();

    std::string dir_;
    bool failed_said_ = false;
};

}  // namespace host
