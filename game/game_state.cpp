/*
 * Holds the shared state, its resets and integer helpers with defined results for every input. A
 * flight is laid out from the settings, so they must be in place before reset_flight. The random
 * source lives outside the state record and has to be saved and restored separately.
 */
#include "game/game_state.h"

#include <limits>

namespace game {

GameState state;

namespace {
uint64_t random_state;
}

void reset_settings() {
    Settings& s = state.settings;
    s.glimby_size = 13;
    s.pipe_width = 35;
    s.pipe_spacing = 65;
    s.gap_height = 70;
    s.floor_height = 15;
    s.flap_power = 17;
    s.velocity_divider = 3;
    s.gravity = 1;
    s.speed = 2;
    s.glimby_x = 75;
    s.pipe_count = 6;
    state.game_intact = 1;
}

void reset_flight() {
    const Settings& s = state.settings;
    FlightState& f = state.flight;
    f.velocity = 16;
    f.glimby_y = 120;
    f.score = 0;
    state.screen = Playing;
    state.new_highscore = 0;
    state.repeat_counter = 0;

    // The defaults give 65 + 35 = 100, so the pipes start at columns 401, 501 and so on to 901.
    const uint16_t step = static_cast<uint16_t>(s.pipe_spacing + s.pipe_width);
    for (int i = 0; i < s.pipe_count && i < pipe_capacity; i++) {
        f.pipes[i].x = static_cast<int16_t>(401 + i * step);
    }
    // The left edge at which the pipe's centre meets the glimby's: 75 + 6 - 17 = 64 by default.
    f.score_line = static_cast<int16_t>(s.glimby_x + s.glimby_size / 2 - s.pipe_width / 2);
    state.text_drawn = 0;
}

void srand(uint32_t seed) { random_state = seed; }

uint64_t random_source_state() { return random_state; }

void set_random_source_state(uint64_t value) { random_state = value; }

int32_t rand() {
    random_state = random_state * 6364136223846793005ULL + 1;
    // Takes the upper bits, since the low bits of such a generator repeat soonest; the mask keeps
    // the result non-negative.
    return static_cast<int32_t>((random_state >> 32) & 0x7fffffffu);
}

int32_t div32(int32_t dividend, int32_t divisor) {
    constexpr int32_t lowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t highest = std::numeric_limits<int32_t>::max();
    if (divisor == 0) {
        return dividend > 0 ? highest : dividend < 0 ? lowest : 0;
    }
    // The one quotient that does not fit: it wraps, as the hardware does.
    if (dividend == lowest && divisor == -1) {
        return lowest;
    }
    return dividend / divisor;
}

int32_t rem32(int32_t dividend, int32_t divisor) {
    // Answering -1 here avoids lowest % -1, which is undefined in C++.
    if (divisor == 0 || divisor == -1) {
        return 0;
    }
    return dividend % divisor;
}

}  // namespace game
