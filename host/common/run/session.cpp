#include "host/common/run/session.h"

#include "host/common/output/frame_output.h"
#include "host/common/output/output_failure.h"
#include "host/common/files/save_failure.h"

namespace host {

namespace {

const Backend* backend = nullptr;
ReplayReader* replay = nullptr;
Recorder* recorders[2] = {};
uint64_t frame_clock = 0;
bool practising = false;

bool has_input() { return backend->read_input != nullptr || (replay != nullptr && !replay->exhausted()); }

void present(uint64_t frame, const uint8_t* top, const uint8_t* bottom_rgb) {
    if (backend->show != nullptr) {
        backend->show(top, bottom_rgb);
    }
    if (!practising) {
        frame_output_present(frame, top, bottom_rgb);
    }
}

// This frame's held input: from the replay while it lasts, then from the
// backend; latches the frame's clock and records.
void read_input(HeldInput* held) {
    *held = HeldInput{};
    uint64_t clock = 0;
    if (replay == nullptr || !replay->next(held, &clock)) {
        if (backend->read_input != nullptr) {
            backend->read_input(held);
            clock = backend->clock_ms();
        }
    }
    frame_clock = clock;
    for (Recorder* recorder : recorders) {
        if (recorder != nullptr && !practising) {
            recorder->frame(*held, clock);
        }
    }
}

// The recording keeps the clock only for the frames that read it.
uint64_t clock_ms() {
    for (Recorder* recorder : recorders) {
        if (recorder != nullptr && !practising) {
            recorder->clock_used();
        }
    }
    return frame_clock;
}

// Nobody looks at the picture of a run without a window, frame log or dump
// of this frame: the leaderboard's checks, a run that only wants the save.
bool picture_wanted() { return backend->show != nullptr || frame_output_wants_picture(); }

const platform::Port session_port = {present, session_may_run, read_input, clock_ms, picture_wanted};

}  // namespace

void session_start(const Backend* b) {
    backend = b;
    platform::set_port(&session_port);
}

bool session_may_run() { return stop_signal() == 0 && has_input(); }

void session_practise(bool on) { practising = on; }
bool session_practising() { return practising; }

void set_replay(ReplayReader* r) { replay = r; }
void add_recorder(Recorder* r) { (recorders[0] == nullptr ? recorders[0] : recorders[1]) = r; }

void session_reset() {
    // The frame output first: a frame's CRC may still be reading a top buffer.
    frame_output_reset();
    platform::platform_reset();
    output_failures_reset();
    save_failures_reset();
    backend = nullptr;
    replay = nullptr;
    recorders[0] = recorders[1] = nullptr;
    stop_request_reset();
    frame_clock = 0;
    practising = false;
}

}  // namespace host
