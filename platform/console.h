// The text console on the bottom screen: a 40 x 30 grid of 8 x 8 cells fed
// by the game's formatted standard output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int console_columns = 40;
constexpr int console_rows = 30;

// Called once by the game's main, after open_screens: routes standard output
// to the console, unbuffered, and clears it.
void open_console();

// --- host side: not called by the game ---

// Feeds bytes to the console interpreter: "\x1b[2J" clears, "\x1b[r;cf" and
// "\x1b[r;cH" place the cursor, line feed goes to column 0 of the next row,
// anything else paints a cell. Writes outside the grid are dropped.
void console_write(const char* bytes, size_t count);
// The character in a cell (a blank where nothing was printed).
char console_cell(int row, int column);
// The whole grid, row by row: console_rows * console_columns characters.
const char* console_text();
// Counts every change of the grid's contents; the frame log compares it.
uint64_t console_version();
// Paints the grid as the 320 x 240 bottom image, RGB row-major from the top
// left, light grey on black.
void console_render(uint8_t* rgb);
// Forgets every cell and the cursor, as at program start.
void console_reset();
// Called by open_console: every write to standard output reaches
// console_write at once, unbuffered. The native build and the web page route
// it each in their own way (console_stream.cpp, console_web.cpp).
void route_stdout_to_console();

}  // namespace platform
