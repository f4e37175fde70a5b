// The top-screen picture painted the slow, literal way: every pixel set one
// at a time by its own put_pixel, in the order the game's rules give. The
// tests and the benchmark hold the fast renderer against it.
#pragma once

#include <cstdint>

#include "game/game_state.h"

namespace reference {

// Writes pixel (column, row) at its offset; a pixel outside columns 1..400
// and rows 1..240 is dropped.
void put_pixel(uint8_t* fb, uint16_t column, uint8_t row, uint8_t red, uint8_t green, uint8_t blue);
// Every pixel with first <= column <= last and first <= row <= last, one by
// one, column by column from the left and row by row from the top.
void fill_rect(uint8_t* fb, uint16_t first_column, uint8_t first_row, uint16_t last_column, uint8_t last_row,
               uint8_t red, uint8_t green, uint8_t blue);
// Sky, ground, grass line and stripes, pipes and glimby of `s`, into the
// 288000-byte buffer fb.
void paint_scene(uint8_t* fb, const game::GameState& s);

}  // namespace reference
