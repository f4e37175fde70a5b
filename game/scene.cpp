#include "game/scene.h"

#include <cstring>

#include "game/game_state.h"
#include "platform/platform.h"

namespace game {

namespace {

constexpr int columns = 400;
constexpr int rows = 240;
constexpr int column_bytes = rows * 3;

struct Colour {
    uint8_t red, green, blue;
};

constexpr Colour sky{150, 150, 255};
constexpr Colour ground{20, 170, 20};
constexpr Colour grass{10, 100, 10};
constexpr Colour pipe_colour{100, 100, 100};
constexpr Colour crashed{220, 0, 0};

// Byte offset of pixel (column, row): columns of 240 pixels, bottom row first.
inline size_t pixel_offset(int column, int row) {
    return (static_cast<size_t>(column - 1) * rows + (rows - row)) * 3;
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

void fill(uint8_t* fb, int c0, int r0, int c1, int r1, Colour colour) {
    fill_rect(fb, static_cast<uint16_t>(c0), static_cast<uint8_t>(r0), static_cast<uint16_t>(c1),
              static_cast<uint8_t>(r1), colour.red, colour.green, colour.blue);
}

void paint_background(uint8_t* fb, uint8_t g) {
    fill(fb, 1, 1, columns, g, sky);
    fill(fb, 1, g, columns, rows, ground);

    const int x0 = state.flight.pipes[0].x;
    for (int c = 1; c <= columns; c++) {
        put_pixel(fb, static_cast<uint16_t>(c), g, grass.red, grass.green, grass.blue);
        for (int k = 1; k <= 4; k++) {
            // Divisible by 8, negative differences included: low three bits 0.
            if (((static_cast<uint32_t>(c - x0 + k)) & 7u) == 0) {
                put_pixel(fb, static_cast<uint16_t>(c), static_cast<uint8_t>(g + k), grass.red, grass.green,
                          grass.blue);
            }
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

void fill_rect(uint8_t* fb, uint16_t first_column, uint8_t first_row, uint16_t last_column,
               uint8_t last_row, uint8_t red, uint8_t green, uint8_t blue) {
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
    for (size_t i = 0; i < run_bytes; i += 3) {
        run[i] = blue;
        run[i + 1] = green;
        run[i + 2] = red;
    }
    for (int c = c0 + 1; c <= c1; c++) {
        std::memcpy(run + static_cast<size_t>(c - c0) * column_bytes, run, run_bytes);
    }
}

void paint_scene(uint8_t* fb) {
    const uint8_t g = static_cast<uint8_t>(240 - state.settings.floor_height);
    paint_background(fb, g);
    if (state.screen == Title) {
        return;
    }
    paint_pipes(fb);
    paint_glimby(fb);
}

void draw_scene() {
    paint_scene(platform::top_back_buffer());
}

}  // namespace game
