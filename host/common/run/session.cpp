#include "host/common/run/session.h"

#include "host/common/output/frame_output.h"
#include "host/common/output/output_failure.h"
#include "host/common/files/save_failure.h"
#include "host/common/run/snapshot.h"

namespace host {

namespace {

const Backend* backend = nullptr;
ReplayReader* replay = nullptr;
const ReplayTape* tape = nullptr;
uint64_t tape_next = 0;  // the tape's frame the next scan reads
Recorder* recorders[2] = {};
ClockListener* clock_listener = nullptr;
uint64_t frame_clock = 0;
bool clock_told = false;  // the listener, of this frame's clock
bool aside = false;
OnDisplay on_display = {0, nullptr, nullptr};
uint64_t show_from = UINT64_MAX;  // none but the backend looks
uint64_t count = 0;

bool input_left() {
    return (replay != nullptr && !replay->exhausted()) || (tape != nullptr && tape_next < tape->frames());
}

bool has_input() { return backend != nullptr && (backend->read_input != nullptr || input_left()); }

void present(uint64_t frame, const uint8_t* top, const uint8_t* bottom_rgb) {
    on_display = {frame, top, bottom_rgb};
    if (backend->show != nullptr) {
        backend->show(top, bottom_rgb);
    }
    if (!aside) {
        frame_output_present(frame, top, bottom_rgb);
    }
}

// This frame's held input: from the replay or the tape while it lasts,
// then from the backend; latches the frame's clock and records.
void read_input(HeldInput* held) {
    *held = HeldInput{};
    uint64_t clock = 0;
    if (tape != nullptr && tape_next < tape->frames()) {
        tape->frame(tape_next++, held, &clock);
    } else if (replay == nullptr || !replay->next(held, &clock)) {
        if (backend->read_input != nullptr) {
            backend->read_input(held);
            clock = backend->clock_ms();
        }
    }
    frame_clock = clock;
    clock_told = false;
    for (Recorder* recorder : recorders) {
        if (recorder != nullptr && !aside) {
            recorder->frame(*held, clock);
        }
    }
}

// The recording keeps the clock only for the frames that read it.
uint64_t clock_ms() {
    for (Recorder* recorder : recorders) {
        if (recorder != nullptr && !aside) {
            recorder->clock_used();
        }
    }
    if (clock_listener != nullptr && !aside && !clock_told) {
        clock_told = true;
        clock_listener->clock_read(frame_clock);
    }
    return frame_clock;
}

// Nobody looks at the picture of a run without a window, frame log or dump
// of this frame: the leaderboard's checks, a run that only wants the save,
// the viewer's frames on the way to the one it shows.
bool picture_wanted() {
    return backend->show != nullptr || (!aside && frame_output_wants_picture()) || on_display.frame + 1 >= show_from;
}

const platform::Port session_port = {present, session_may_run, read_input, clock_ms, picture_wanted};

}  // namespace

void session_start(const Backend* b) {
    backend = b;
    count++;
    platform::set_port(&session_port);
}

bool session_may_run() { return stop_signal() == 0 && has_input(); }

void session_aside(bool on) { aside = on; }
bool session_is_aside() { return aside; }

void set_replay(ReplayReader* r) { replay = r; }
void set_tape(const ReplayTape* t) {
    tape = t;
    tape_next = 0;
}
void add_recorder(Recorder* r) { (recorders[0] == nullptr ? recorders[0] : recorders[1]) = r; }
void set_clock_listener(ClockListener* listener) { clock_listener = listener; }

OnDisplay session_on_display() { return on_display; }
void session_show_from(uint64_t frame) { show_from = frame; }
uint64_t session_count() { return count; }

void take_snapshot(Snapshot* out) {
    game::take_snapshot(&out->game);
    platform::take_snapshot(&out->platform);
    out->tape_next = tape_next;
}

void restore_snapshot(const Snapshot& snapshot) {
    game::restore_snapshot(snapshot.game);
    platform::restore_snapshot(snapshot.platform);
    tape_next = snapshot.tape_next;
    on_display.frame = snapshot.platform.presented;
}

void session_reset_game() {
    platform::platform_reset();
    backend = nullptr;
    replay = nullptr;
    tape = nullptr;
    tape_next = 0;
    recorders[0] = recorders[1] = nullptr;
    clock_listener = nullptr;
    frame_clock = 0;
    clock_told = false;
    aside = false;
    on_display = {0, nullptr, nullptr};
    show_from = UINT64_MAX;
    count++;
}

void session_reset() {
    // The frame output first: a frame's CRC may still be reading a top buffer.
    frame_output_reset();
    session_reset_game();
    output_failures_reset();
    save_failures_reset();
    stop_request_reset();
}

}  // namespace host
