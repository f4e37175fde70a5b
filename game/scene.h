// The top-screen picture: columns 1..400 from the left, rows 1..240 from the
// top. Nothing outside the picture is ever written.
#pragma once

#include <cstdint>

namespace game {

// Writes one pixel; a pixel outside the picture is dropped.
void put_pixel(uint8_t* fb, uint16_t column, uint8_t row, uint8_t red, uint8_t green, uint8_t blue);
// Paints first..last column by first..last row, both inclusive; empty when a
// first bound exceeds its last. The part outside the picture is dropped.
void fill_rect(uint8_t* fb, uint16_t first_column, uint8_t first_row, uint16_t last_column, uint8_t last_row,
               uint8_t red, uint8_t green, uint8_t blue);
// Called by the frame loop every frame: paints the whole top back buffer.
void draw_scene();
// The painting of draw_scene into a given buffer.
void paint_scene(uint8_t* fb);

}  // namespace game
