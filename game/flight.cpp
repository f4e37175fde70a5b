/*
 * Advances the flight by one frame: the glimby moves first, then the pipes in index order, so each
 * pipe is tested against the new height. Column crossings roll gaps and score. A crash changes the
 * shared screen without stopping the loop, so later pipes still move.
 */
#include "game/flight.h"

#include "game/game_state.h"
#include "game/highscore.h"
#include "platform/platform.h"

namespace game {

void roll_gap(int i) {
    const Settings& s = state.settings;
    srand(static_cast<uint32_t>(platform::clock_ms()));
    const int32_t r = rand();
    // The defaults give 200 - 70 - 15 = 115, so gap_top falls in 20 to 134.
    const int32_t range = 200 - s.gap_height - s.floor_height;
    state.flight.pipes[i].gap_top = static_cast<uint8_t>(rem32(r, range) + 20);
}

namespace {

void move_glimby(uint32_t keys_down) {
    const Settings& s = state.settings;
    FlightState& f = state.flight;

    // A flap replaces the velocity instead of adding to it; by default 17 / 3 lifts the glimby by
    // 5.
    const int32_t v = (keys_down & flap_keys) ? s.flap_power : f.velocity;
    const int32_t d = div32(v, s.velocity_divider);
    // The step can be as large as the saturated quotient: add unsigned so the
    // sum wraps instead of overflowing, then keep 8 bits.
    const uint8_t h = static_cast<uint8_t>(static_cast<uint32_t>(f.glimby_y) + static_cast<uint32_t>(d));
    const int floor_limit = s.floor_height + s.glimby_size;

    f.velocity = static_cast<int16_t>(v - s.gravity);
    if (h < floor_limit) {
        f.glimby_y = static_cast<uint8_t>(floor_limit);
        f.velocity = 12;
    } else {
        f.glimby_y = h;
    }
    if (f.glimby_y > 239) {
        f.glimby_y = 239;
        f.velocity = 0;
    }
}

void crash() {
    FlightState& f = state.flight;
    state.text_drawn = 0;
    state.screen = GameOver;
    if (f.score > state.highscore && state.game_intact == 1) {
        state.new_highscore = 1;
        // Stored before the save, which writes state.highscore.
        state.highscore = f.score;
        save_highscore();
    }
}

void move_pipe(int i) {
    const Settings& s = state.settings;
    FlightState& f = state.flight;
    Pipe& p = f.pipes[i];

    const int16_t old = p.x;
    p.x = static_cast<int16_t>(old - s.speed);

    if (p.x + s.pipe_width <= 0) {
        const int in_use = s.pipe_count < pipe_capacity ? s.pipe_count : pipe_capacity;
        const int j = (i == 0) ? in_use - 1 : i - 1;
        p.x = static_cast<int16_t>(f.pipes[j].x + s.pipe_width + s.pipe_spacing);
        // With edited settings the pipe may land at column 400 or less and never make the crossing
        // below, so its gap is rolled here.
        if (state.game_intact == 0) {
            roll_gap(i);
        }
    }

    if (p.x <= 400 && old > 400) {
        roll_gap(i);
    }

    // Only the step across the line scores: with the line at 64, moving from 65 to 63.
    if (p.x <= f.score_line && f.score_line < old) {
        f.score = static_cast<uint16_t>(f.score + 1);
        state.text_drawn = 0;
    }

    // The defaults give 17 and 6, so a line at 64 tests columns 41 to 87.
    const int a = s.pipe_width / 2;
    const int b = s.glimby_size / 2;
    if (f.score_line - a - b <= p.x && p.x <= f.score_line + a + b) {
        // Height counts from the bottom, rows from the top: height 150 is row 90.
        const int t = 240 - f.glimby_y;
        if (t < p.gap_top || t + s.glimby_size > p.gap_top + s.gap_height) {
            crash();
        }
    }
}

}  // namespace

void update_flight(uint32_t keys_down) {
    move_glimby(keys_down);
    for (int i = 0; i < state.settings.pipe_count && i < pipe_capacity; i++) {
        move_pipe(i);
    }
}

}  // namespace game
