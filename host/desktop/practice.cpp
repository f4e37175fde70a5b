/*
 * Lets the player save, load and rewind the game without touching the real one, which is kept as a
 * snapshot while saves go to a copy of the card. Requests only set flags; practice_before_frame
 * carries them out between frames, then takes the snapshot that practice_after_frame stores in a
 * ring with the frame's input and clock. begin and leave_practice are a pair: what the first sets
 * aside, the second puts back. practice_open must come before the rest and practice_close at the
 * end.
 */
#include "host/desktop/practice.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "game/progress.h"
#include "host/common/files/report.h"
#include "host/common/run/session.h"
#include "host/common/run/snapshot.h"
#include "host/desktop/window_input.h"
#include "host/desktop/window_view.h"
#include "platform/input.h"
#include "platform/port.h"

namespace host {

namespace {

constexpr double notice_seconds = 3;
// Rewinding must not cross a jump: the kept frames lead up to a game that has just been replaced.
void forget_frames(Window& w) { w.practice.ring_start = w.practice.ring_count = 0; }

// The card as the game finds it: its files, copied into a folder of its own.
bool make_scratch_card(Window& w, std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/glimby-pixel-w.practice.XXXXXX";
    // mkdtemp replaces the six X in place, so dir holds the real path afterwards.
    if (mkdtemp(dir.data()) == nullptr) {
        *error = "cannot make a scratch card in " + shown(dir.substr(0, dir.rfind('/')));
        return false;
    }
    std::error_code failed;
    // Without a card folder there is nothing to copy, and the scratch card starts empty.
    if (!w.practice.card_dir.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(w.practice.card_dir, failed)) {
            if (entry.is_regular_file(failed)) {
                std::filesystem::copy_file(entry.path(), dir / entry.path().filename(), failed);
            }
            if (failed) break;
        }
    }
    if (failed) {
        std::filesystem::remove_all(dir, failed);
        *error = "cannot copy the card for practice";
        return false;
    }
    // Set only once the copy is complete, so a path here means a folder that remove_scratch_card
    // has to delete.
    w.practice.scratch_card = dir;
    return true;
}

// Practice begins: the game as it is now is kept to come back to, and the
// game's saves go to the scratch card from here on.
bool begin(Window& w) {
    // Already practising: the real game kept at the start must not be replaced by a practice
    // state.
    if (w.practice.on) {
        return true;
    }
    if (!w.live.read) {
        show_notice(w, "Not while a replay plays", notice_seconds);
        return false;
    }
    std::string error;
    // Pending saves are finished before the copying, so that the scratch card has them too.
    platform::sd_finish_saves();
    if (!make_scratch_card(w, &error)) {
        report("no practice: " + error);
        show_notice(w, "No practice: " + error, notice_seconds);
        return false;
    }
    // Nothing below reports failure, so practice is either entered whole or not at all.
    take_snapshot(&w.practice.real);
    platform::sd_set_directory(w.practice.scratch_card.c_str());
    session_aside(true);
    w.practice.on = true;
    return true;
}

void remove_scratch_card(Window& w) {
    if (!w.practice.scratch_card.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(w.practice.scratch_card, ignored);
        w.practice.scratch_card.clear();
    }
}

void save_state(Window& w) {
    if (!begin(w)) {
        return;
    }
    take_snapshot(&w.practice.saved_state);
    w.practice.saved = true;
    show_notice(w, "State saved", notice_seconds);
}

void load_state(Window& w) {
    // Tested before begin, so that a load with nothing saved does not start practice. A state
    // outlives leave_practice, and loading it later starts practice anew.
    if (!w.practice.saved) {
        show_notice(w, "No state saved yet", notice_seconds);
        return;
    }
    if (!begin(w)) {
        return;
    }
    restore_snapshot(w.practice.saved_state);
    release_live_input(w);
    forget_frames(w);
    show_notice(w, "State loaded", notice_seconds);
}

void leave_practice(Window& w) {
    if (!w.practice.on) {
        return;
    }
    // Has to run while the scratch card is still in place, or a practice save could end up on the
    // player's card.
    platform::sd_finish_saves();
    restore_snapshot(w.practice.real);
    platform::sd_set_directory(w.practice.card_dir.c_str());
    session_aside(false);
    w.practice.on = false;
    // Only after the directory points back to the player's card, as the folder is in use until
    // then.
    remove_scratch_card(w);
    release_live_input(w);
    forget_frames(w);
    show_notice(w, "Back to your game", notice_seconds);
}

}  // namespace

void practice_open(Window& w, const std::string& card_dir) {
    // Forgets the saved state and the scratch card's path too, so an earlier session must be
    // closed first.
    w.practice = Practice{};
    w.practice.card_dir = card_dir;
}

void practice_close(Window& w) {
    if (w.practice.on) {
        // The session is over: only the card is the player's again.
        platform::sd_finish_saves();
        platform::sd_set_directory(w.practice.card_dir.c_str());
        session_aside(false);
        w.practice.on = false;
    }
    remove_scratch_card(w);
}

void practice_before_frame(Window& w) {
    // Each flag is cleared before its work begins, so one request runs once even if it fails.
    if (std::exchange(w.practice.save_asked, false)) save_state(w);
    if (std::exchange(w.practice.load_asked, false)) load_state(w);
    if (std::exchange(w.practice.leave_asked, false)) leave_practice(w);
    // Taken after the requests, so a frame that follows a load is kept with the loaded state as
    // its start.
    take_snapshot(&w.practice.before_frame);
    w.practice.flight_was_over = game::progress().flight_over;
}

void practice_after_frame(Window& w) {
    // The slot after the newest frame. When the ring is full this is the oldest one: with 4 slots,
    // start 1 and count 4 it is 5 % 4 = 1, which is overwritten, and the start moves to 2.
    KeptFrame& kept = w.practice.ring[(w.practice.ring_start + w.practice.ring_count) % rewind_frames];
    kept.before = w.practice.before_frame;
    kept.input = w.live.last;
    kept.clock_ms = w.live.last_clock;
    if (w.practice.ring_count < rewind_frames) {
        w.practice.ring_count++;
    } else {
        w.practice.ring_start = (w.practice.ring_start + 1) % rewind_frames;
    }
    // Y on the game-over page starts the next flight: on the player's card.
    if (w.practice.on && w.practice.flight_was_over && (w.live.last.keys & platform::KEY_Y) != 0) {
        leave_practice(w);
    }
}

void ask_save_state(Window& w) { w.practice.save_asked = true; }
void ask_load_state(Window& w) { w.practice.load_asked = true; }
void ask_leave_practice(Window& w) { w.practice.leave_asked = true; }

bool rewind_frame(Window& w) {
    // The count is tested first, so that too short a history does not start practice.
    if (w.practice.ring_count < 2 || !begin(w)) {
        return false;
    }
    // Drops the frame last shown and the one before it, then sets up the latter to run again. With
    // A, B and C kept, the count falls to 1 and B is restored; once B has run it is kept again,
    // one step back in all.
    w.practice.ring_count -= 2;
    const KeptFrame& earlier = w.practice.ring[(w.practice.ring_start + w.practice.ring_count) % rewind_frames];
    restore_snapshot(earlier.before);
    force_next_input(w, earlier.input, earlier.clock_ms);
    return true;
}

}  // namespace host
