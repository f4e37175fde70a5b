// Every layer back to its state at program start, and a port of the test's
// own beneath the platform, for tests that run the game in-process.
#pragma once

#include <cstdint>
#include <functional>

#include "game/game_state.h"
#include "host/common/run/session.h"
#include "platform/port.h"

namespace test_support {

// The game's state, the host's run state and the platform's, as at start.
inline void reset_all_layers() {
    game::state = game::GameState{};
    host::session_reset();
}

// A hook left empty shows nothing, keeps running, holds nothing and reads
// the clock as 0. `running` is what the game's main asks before each frame.
struct StubBackend {
    std::function<void(const uint8_t* top, const uint8_t* bottom_rgb)> show;
    std::function<bool()> running;
    std::function<void(platform::HeldInput* held)> read_input;
    std::function<uint64_t()> clock;
};

namespace stub_detail {

inline const StubBackend*& current() {
    static const StubBackend* stub = nullptr;
    return stub;
}
inline void present(uint64_t, const uint8_t* top, const uint8_t* bottom) {
    if (current()->show) current()->show(top, bottom);
}
// As the session's own answer: no longer once a signal asked to stop.
inline bool running() { return host::stop_signal() == 0 && (!current()->running || current()->running()); }
inline void read_input(platform::HeldInput* held) {
    *held = platform::HeldInput{};
    if (current()->read_input) current()->read_input(held);
}
inline uint64_t clock() { return current()->clock ? current()->clock() : 0; }
// The test may look at every frame's picture.
inline bool picture_wanted() { return true; }
inline const platform::Port port = {present, running, read_input, clock, picture_wanted};

}  // namespace stub_detail

// Resets every layer and puts the stub beneath the platform; the stub must
// outlive its use.
inline void start_stub(const StubBackend& stub) {
    reset_all_layers();
    stub_detail::current() = &stub;
    platform::set_port(&stub_detail::port);
}

}  // namespace test_support
