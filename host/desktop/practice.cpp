#include "host/desktop/practice.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "game/progress.h"
#include "host/common/files/report.h"
#include "host/common/run/session.h"
#include "host/common/run/snapshot.h"
#include "host/desktop/backend_sdl.h"
#include "host/desktop/window_input.h"
#include "platform/input.h"
#include "platform/port.h"

namespace host {

namespace {

constexpr double notice_seconds = 3;
// The frames a rewind reaches back: ten seconds of them, a few megabytes.
constexpr size_t rewind_frames = 600;

// The game before a frame, and the input and the clock that frame read.
struct Kept {
    Snapshot before;
    HeldInput input;
    uint64_t clock_ms;
};

struct Practice {
    std::string card_dir;
    bool on = false;
    Snapshot real;             // the game as it was when practice began
    std::string scratch_card;  // the card's copy practice plays on
    bool saved = false;
    Snapshot saved_state;
    std::vector<Kept> ring = std::vector<Kept>(rewind_frames);
    size_t ring_start = 0, ring_count = 0;
    Snapshot before_frame;
    bool flight_was_over = false;
    bool save_asked = false, load_asked = false, leave_asked = false;
};

Practice practice;

void forget_frames() { practice.ring_start = practice.ring_count = 0; }

// The card as the game finds it: its files, copied into a folder of its own.
bool make_scratch_card(std::string* error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/glimby-pixel-practice.XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        *error = "cannot make a scratch card in " + shown(dir.substr(0, dir.rfind('/')));
        return false;
    }
    std::error_code failed;
    if (!practice.card_dir.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(practice.card_dir, failed)) {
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
    practice.scratch_card = dir;
    return true;
}

// Practice begins: the game as it is now is kept to come back to, and the
// game's saves go to the scratch card from here on.
bool begin() {
    if (practice.on) {
        return true;
    }
    if (!live_input_read()) {
        show_notice("Not while a replay plays", notice_seconds);
        return false;
    }
    std::string error;
    platform::sd_finish_saves();
    if (!make_scratch_card(&error)) {
        report("no practice: " + error);
        show_notice("No practice: " + error, notice_seconds);
        return false;
    }
    take_snapshot(&practice.real);
    platform::sd_set_directory(practice.scratch_card.c_str());
    session_aside(true);
    practice.on = true;
    return true;
}

void remove_scratch_card() {
    if (!practice.scratch_card.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(practice.scratch_card, ignored);
        practice.scratch_card.clear();
    }
}

void save_state() {
    if (!begin()) {
        return;
    }
    take_snapshot(&practice.saved_state);
    practice.saved = true;
    show_notice("State saved", notice_seconds);
}

void load_state() {
    if (!practice.saved) {
        show_notice("No state saved yet", notice_seconds);
        return;
    }
    if (!begin()) {
        return;
    }
    restore_snapshot(practice.saved_state);
    release_live_input();
    forget_frames();
    show_notice("State loaded", notice_seconds);
}

void leave_practice() {
    if (!practice.on) {
        return;
    }
    platform::sd_finish_saves();
    restore_snapshot(practice.real);
    platform::sd_set_directory(practice.card_dir.c_str());
    session_aside(false);
    practice.on = false;
    remove_scratch_card();
    release_live_input();
    forget_frames();
    show_notice("Back to your game", notice_seconds);
}

}  // namespace

void practice_open(const std::string& card_dir) {
    practice = Practice{};
    practice.card_dir = card_dir;
}

void practice_close() {
    if (practice.on) {
        // The session is over: only the card is the player's again.
        platform::sd_finish_saves();
        platform::sd_set_directory(practice.card_dir.c_str());
        session_aside(false);
        practice.on = false;
    }
    remove_scratch_card();
}

void practice_before_frame() {
    if (std::exchange(practice.save_asked, false)) save_state();
    if (std::exchange(practice.load_asked, false)) load_state();
    if (std::exchange(practice.leave_asked, false)) leave_practice();
    take_snapshot(&practice.before_frame);
    practice.flight_was_over = game::progress().flight_over;
}

void practice_after_frame() {
    Kept& kept = practice.ring[(practice.ring_start + practice.ring_count) % rewind_frames];
    kept.before = practice.before_frame;
    kept.input = last_input();
    kept.clock_ms = last_clock_ms();
    if (practice.ring_count < rewind_frames) {
        practice.ring_count++;
    } else {
        practice.ring_start = (practice.ring_start + 1) % rewind_frames;
    }
    // Y on the game-over page starts the next flight: on the player's card.
    if (practice.on && practice.flight_was_over && (last_input().keys & platform::KEY_Y) != 0) {
        leave_practice();
    }
}

void ask_save_state() { practice.save_asked = true; }
void ask_load_state() { practice.load_asked = true; }
void ask_leave_practice() { practice.leave_asked = true; }

bool rewind_frame() {
    if (practice.ring_count < 2 || !begin()) {
        return false;
    }
    practice.ring_count -= 2;
    const Kept& earlier = practice.ring[(practice.ring_start + practice.ring_count) % rewind_frames];
    restore_snapshot(earlier.before);
    force_next_input(earlier.input, earlier.clock_ms);
    return true;
}

bool practising() { return practice.on; }

std::vector<std::string> practice_lines() {
    return practice.on ? std::vector<std::string>{"practice: scores are not kept"} : std::vector<std::string>{};
}

}  // namespace host
