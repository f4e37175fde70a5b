// The two screens. The top screen is a 400 x 240 picture in two buffers used
// in turn; the bottom screen is the text console (console.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int top_width = 400;
constexpr int top_height = 240;
// Column-major, 3 bytes a pixel (blue, green, red); each column runs from the
// bottom row of the picture up to the top row.
constexpr size_t top_buffer_size = top_width * top_height * 3;

constexpr int bottom_width = 320;
constexpr int bottom_height = 240;

// Called once by the game's main, first: sets up both screens.
void open_screens();
// Called once per frame by the frame loop: whether the top picture of this
// frame is looked at. When it is not, the frame need not paint it.
bool top_picture_wanted();
// Called once per frame by the scene renderer: the top buffer that is not on
// display. It still holds what was drawn into it two frames earlier.
uint8_t* top_back_buffer();
// Called once per frame after drawing and console output: makes the frame's
// writes visible to the display.
void flush_screens();
// Called right after flush_screens: the back buffer goes on display and the
// one shown so far becomes the next back buffer.
void present_screens();
// Called once by the game's main after the frame loop.
void close_screens();

}  // namespace platform
