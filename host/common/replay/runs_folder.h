// The runs folder of the player's card, CARD/runs
// ($XDG_DATA_HOME/glimby-pixel/runs): best.replay, the best run played on
// the card, up to the game over that set its highscore; and the sessions
// whole, session-YYYYMMDD-HHMMSS-mmm.replay (UTC, to the millisecond it
// ended): the last five that lasted a minute or more, and the last five of
// any length. Every file goes in as the card's do (platform/file_replace.h):
// a temporary file in the folder itself, renamed over the name, never
// written through a link; a run cut short by a crash leaves the old file
// whole, and its temporary file goes at the next start. A file that cannot
// be written is said once, and the game goes on.
//
// best.replay carries its score beside its frames, in a line that readers
// of replays take for a comment (#! score=N, after the #! highscore=N
// line). A run replaces it only when it scored at least as much, and at
// least the card's highscore at that moment, weighed under the card's lock,
// so that neither another program on the card nor a replay that began from
// a lower highscore than the card's puts a worse run there. A best.replay
// of an earlier version, without the line, was kept when it set the card's
// highscore: the card's highscore stands for it.
#pragma once

#include <cstdint>
#include <string>

#include "host/common/replay/run_keeper.h"
#include "platform/storage.h"

namespace host {

class RunsFolder : public RunSink {
public:
    // The number of sessions kept of each kind, and the frames of a session
    // that lasts a minute.
    static constexpr int sessions_kept = 5;
    static constexpr uint64_t frames_in_a_minute = 60 * 60;

    // The folder is made in the card's directory when a run is first kept;
    // a card that is gone gets no folder.
    explicit RunsFolder(const std::string& card) : card_(card), dir_(card + "/runs") {}
    std::string best_path() const { return dir_ + "/best.replay"; }
    // Removes what keeps killed on the way left in the folder, as a start
    // does on the card.
    void clear_leftovers();
    void keep_best(const std::string& run, uint16_t score) override;
    void keep_session(const std::string& run) override;

private:
    bool make_folder();
    void write(const std::string& name, const std::string& text, platform::ReplaceRule rule);
    void say(const std::string& problem);
    void prune();

    std::string card_;
    std::string dir_;
    bool failed_said_ = false;
};

}  // namespace host
