/*
 * Holds one run's driver, replay, recorder, stop signal and frame clock as state shared by the
 * functions here. Each frame session_read_frame picks the source of the input and latches its
 * clock, which session_clock then gives out unchanged until the next frame.
 */
#include "host/common/session.h"

#include <csignal>

namespace platform {

namespace {

const Driver* driver = &headless_driver;
ReplayReader* replay = nullptr;
Recorder* recorder = nullptr;
volatile std::sig_atomic_t stop_requested = 0;
uint64_t frame_clock = 0;

}  // namespace

void set_driver(const Driver* d) { driver = d != nullptr ? d : &headless_driver; }
const Driver* current_driver() { return driver; }
void set_replay(ReplayReader* r) { replay = r; }
void set_recorder(Recorder* r) { recorder = r; }
void request_stop(int signal_number) { stop_requested = signal_number; }
int stop_signal() { return stop_requested; }

void session_reset() {
    driver = &headless_driver;
    replay = nullptr;
    recorder = nullptr;
    stop_requested = 0;
    frame_clock = 0;
    input_reset();
}

bool session_has_input() {
    return driver->read_input != nullptr || (replay != nullptr && !replay->exhausted());
}

void session_read_frame(HeldInput* held) {
    *held = HeldInput{};
    uint64_t clock = 0;
    // Once the replay gives no more, live input takes over; with neither, the clock is 0. The
    // recorder comes after this choice, so it gets replayed frames too.
    if (replay == nullptr || !replay->next(held, &clock)) {
        if (driver->read_input != nullptr) {
            driver->read_input(held);
            clock = driver->clock_ms();
        }
    }
    frame_clock = clock;
    if (recorder != nullptr) {
        recorder->frame(*held, clock);
    }
}

uint64_t session_clock() {
    if (recorder != nullptr) {
        recorder->clock_used();
    }
    return frame_clock;
}

}  // namespace platform
