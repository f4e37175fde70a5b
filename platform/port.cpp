/*
 * Keeps the one pointer through which the platform reaches its host, never null because an inert
 * port stands in, and fans snapshots, restores and resets out to the modules that own the state.
 */
#include "platform/internal.h"

namespace platform {

namespace {

// Before the host fills in its port nothing is shown and no frame runs.
void present_nothing(uint64_t, const uint8_t*, const uint8_t*) {}
bool never_running() { return false; }
void nothing_held(HeldInput* held) { *held = HeldInput{}; }
uint64_t clock_zero() { return 0; }
bool no_picture() { return false; }

const Port inert_port = {present_nothing, never_running, nothing_held, clock_zero, no_picture};
const Port* current = &inert_port;

}  // namespace

const Port& port() { return *current; }

// Only the address is kept, so the Port must stay alive until the next set_port or platform_reset.
void set_port(const Port* p) { current = p != nullptr ? p : &inert_port; }

void take_snapshot(Snapshot* out) {
    *out = Snapshot{};
    console_save(out);
    input_save(out);
    screens_save(out);
}

void restore_snapshot(const Snapshot& snapshot) {
    console_restore(snapshot);
    input_restore(snapshot);
    screens_restore(snapshot);
}

void platform_reset() {
    restore_stdout();
    screens_reset();
    console_reset();
    input_reset();
    storage_reset();
    current = &inert_port;
}

}  // namespace platform
