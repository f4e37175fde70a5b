#include "game/scene.h"

#include <cstring>

#include "game/game_state.h"
#include "game/palette.h"
#include "platform/platform.h"

namespace game {

namespace {

constexpr int columns = platform::top_width;
constexpr int rows = platform::top_height;
constexpr size_t column_bytes = rows * 3;
constexpr size_t picture_bytes = columns * column_bytes;
constexpr size_t block_bytes = 8 * column_bytes;
static_assert(picture_bytes % block_bytes == 0);

// Byte offset of pixel (column, row): columns of 240 pixels, bottom row first.
inline size_t pixel_offset(int column, int row) { return (static_cast<size_t>(column - 1) * rows + (rows - row)) * 3; }

// A run of pixels that lie one after another in memory: the first pixel is
// written, then the painted part is copied onto the rest, doubling each time.
void fill_run(uint8_t* run, size_t pixels, Colour colour) {
    run[0] = colour.blue;
    run[1] = colour.green;
    run[2] = colour.red;
    const size_t bytes = pixels * 3;
    for (size_t done = 3; done < bytes; done *= 2) {
        std::memcpy(run + done, run, done < bytes - done ? done : bytes - done);
    }
}

// Copies a run onto the same rows of another column. A run is at most one
// column, so the two never overlap. Runs are short: moving them in 16-byte
// pieces, the last one flush with the end, beats a library call per column.
void copy_run(uint8_t* to, const uint8_t* from, size_t bytes) {
    if (bytes < 16) {
        std::memcpy(to, from, bytes);
        return;
    }
    for (size_t i = 0; i < bytes - 16; i += 16) {
        std::memcpy(to + i, from + i, 16);
    }
    std::memcpy(to + bytes - 16, from + bytes - 16, 16);
}

// The velocity colour's conversion: 0 below zero, else the integer part
// modulo 256.
uint8_t conv(double a) {
    if (a < 0) {
        return 0;
    }
    return static_cast<uint8_t>(static_cast<uint32_t>(a));
}

Colour glimby_colour() {
    if (state.screen == GameOver) {
        return crashed;
    }
    const double v = state.flight.velocity;
    const uint8_t red = conv(200.0 - 1.5 * v);
    const uint8_t cyan = conv(200.0 + 1.5 * v);
    return Colour{red, cyan, cyan};
}

// Bounds are reduced to the primitives' widths here: columns modulo 65536,
// rows modulo 256.
void fill(uint8_t* fb, int c0, int r0, int c1, int r1, Colour colour) {
    fill_rect(fb, static_cast<uint16_t>(c0), static_cast<uint8_t>(r0), static_cast<uint16_t>(c1),
              static_cast<uint8_t>(r1), colour.red, colour.green, colour.blue);
}

void put(uint8_t* fb, int column, int row, Colour colour) {
    put_pixel(fb, static_cast<uint16_t>(column), static_cast<uint8_t>(row), colour.red, colour.green, colour.blue);
}

// Sky, ground and grass line are the same in every column: column 1 is
// painted and then copied onto the others. The columns are contiguous, so
// column 1 is doubled into a block of 8 columns and the block is copied
// across; a block small enough to stay in the first-level cache makes the
// copy faster than doubling all the way.
void paint_background(uint8_t* fb, uint8_t g) {
    fill(fb, 1, 1, 1, g, sky);
    fill(fb, 1, g, 1, rows, ground);
    put(fb, 1, g, grass);
    for (size_t done = column_bytes; done < block_bytes; done *= 2) {
        std::memcpy(fb + done, fb, done < block_bytes - done ? done : block_bytes - done);
    }
    for (size_t done = block_bytes; done < picture_bytes; done += block_bytes) {
        std::memcpy(fb + done, fb, block_bytes);
    }
}

// Row g + k carries a stripe pixel in every column c where c - x0 + k is
// divisible by 8 (x0 the column of pipe 0): one column in 8, starting at the
// first such column from 1.
void paint_stripes(uint8_t* fb, uint8_t g) {
    const int x0 = state.flight.pipes[0].x;
    for (int k = 1; k <= 4; k++) {
        const int row = (g + k) & 0xff;
        if (row < 1 || row > rows) {
            continue;
        }
        // The low three bits of c - x0 + k are zero: c = x0 - k modulo 8.
        const int first = 1 + ((x0 - k - 1) & 7);
        for (int c = first; c <= columns; c += 8) {
            put(fb, c, row, grass);
        }
    }
}

void paint_pipes(uint8_t* fb) {
    const Settings& s = state.settings;
    for (int i = 0; i < s.pipe_count && i < pipe_capacity; i++) {
        const Pipe& p = state.flight.pipes[i];
        const int x = p.x;
        if (x > columns) {
            continue;
        }
        const int right = x + s.pipe_width;
        const int first = x <= 0 ? 1 : x;
        const int last = right > columns ? columns : right <= 0 ? 1 : right;
        fill(fb, first, 1, last, p.gap_top, pipe_colour);
        fill(fb, first, p.gap_top + s.gap_height, last, 239 - s.floor_height, pipe_colour);
    }
}

void paint_glimby(uint8_t* fb) {
    const Settings& s = state.settings;
    const int top = 240 - state.flight.glimby_y;
    fill(fb, s.glimby_x, top, s.glimby_x + s.glimby_size, top + s.glimby_size, glimby_colour());
}

}  // namespace

void put_pixel(uint8_t* fb, uint16_t column, uint8_t row, uint8_t red, uint8_t green, uint8_t blue) {
    if (column < 1 || column > columns || row < 1 || row > rows) {
        return;
    }
    uint8_t* p = fb + pixel_offset(column, row);
    p[0] = blue;
    p[1] = green;
    p[2] = red;
}

void fill_rect(uint8_t* fb, uint16_t first_column, uint8_t first_row, uint16_t last_column, uint8_t last_row,
               uint8_t red, uint8_t green, uint8_t blue) {
    // Clip once to the picture; what lies outside it is never written.
    const int c0 = first_column < 1 ? 1 : first_column;
    const int c1 = last_column > columns ? columns : last_column;
    const int r0 = first_row < 1 ? 1 : first_row;
    const int r1 = last_row > rows ? rows : last_row;
    if (c0 > c1 || r0 > r1) {
        return;
    }

    // Inside a column rows r1..r0 are one contiguous run: paint it in the
    // first column, then copy that run across the others.
    uint8_t* run = fb + pixel_offset(c0, r1);
    const size_t run_bytes = static_cast<size_t>(r1 - r0 + 1) * 3;
    fill_run(run, static_cast<size_t>(r1 - r0 + 1), Colour{red, green, blue});
    for (int c = c0 + 1; c <= c1; c++) {
        copy_run(run + static_cast<size_t>(c - c0) * column_bytes, run, run_bytes);
    }
}

void paint_scene(uint8_t* fb) {
    const uint8_t g = static_cast<uint8_t>(240 - state.settings.floor_height);
    paint_background(fb, g);
    paint_stripes(fb, g);
    if (state.screen == Title) {
        return;
    }
    paint_pipes(fb);
    paint_glimby(fb);
}

void draw_scene() { paint_scene(platform::top_back_buffer()); }

}  // namespace game
