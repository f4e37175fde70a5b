// The one record that holds everything the game knows, and the helpers every
// game module shares: the resets, the random source and the integer rules.
//
// Field widths are behaviour: every store truncates to the field's width, so
// arithmetic on a field wraps there. Arithmetic is done on int (32 bits) after
// widening each field by its own signedness; results are narrowed on store.
#pragma once

#include <cstdint>

namespace game {

enum ScreenState : uint8_t {
    Playing = 0,
    GameOver = 1,
    Title = 2,
    SettingsMenu = 3,
};

// The ten values of the settings page, in page order, plus the pipe count.
struct Settings {
    uint8_t glimby_size;
    uint8_t pipe_width;
    uint16_t pipe_spacing;
    uint8_t gap_height;
    uint8_t floor_height;
    int8_t flap_power;
    int8_t velocity_divider;
    int8_t gravity;
    int8_t speed;
    uint16_t glimby_x;
    uint8_t pipe_count;  // always 6; the editor never writes it
};

struct Pipe {
    int16_t x;        // column of the left edge; may lie off either side
    uint8_t gap_top;  // last row of the upper part
};

constexpr int pipe_capacity = 6;

struct FlightState {
    uint8_t glimby_y;  // height of the glimby's top edge above the bottom
    int16_t velocity;  // positive while rising
    uint16_t score;
    int16_t score_line;  // column a pipe's left edge crosses to score
    Pipe pipes[pipe_capacity];
};

struct TouchPoint {
    uint16_t px;
    uint16_t py;
};

struct GameState {
    Settings settings;
    FlightState flight;
    ScreenState screen;
    TouchPoint touch;
    uint16_t highscore;
    uint8_t game_intact;
    uint8_t new_highscore;
    uint8_t text_drawn;
    uint8_t repeat_counter;
};

// The single instance, zero before start-up, alive for the whole run.
extern GameState state;

// Every setting back to its default and game_intact 1; nothing else.
void reset_settings();
// A fresh flight: glimby, score, pipe columns, score line; screen Playing.
void reset_flight();

// The game's own random source: a 64-bit linear congruential generator.
// Not the C library's, whose sequence differs from host to host.
void srand(uint32_t seed);
int32_t rand();
// The random source's whole state, for the snapshot.
uint64_t random_source_state();
void set_random_source_state(uint64_t value);

// Signed 32-bit division and remainder that never fault: a zero divisor
// gives a saturated quotient (sign of the dividend, 0 for 0) and remainder 0.
int32_t div32(int32_t dividend, int32_t divisor);
int32_t rem32(int32_t dividend, int32_t divisor);

}  // namespace game
