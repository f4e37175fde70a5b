/*
 * Paints a game state's top screen by plain arithmetic, later layers over earlier ones:
 * paint_scene lays sky and ground, then grass, pipes and the glimby, so the order of its calls
 * decides what shows. Rectangles go through fill and fill_rect to put_pixel, which alone writes to
 * the buffer and clips to the screen. Row bounds are wrapped to 8 bits before they get there.
 */
#include "tests/reference_painter.h"

namespace reference {

namespace {

struct Colour {
    uint8_t red, green, blue;
};

constexpr Colour sky{150, 150, 255};
constexpr Colour ground{20, 170, 20};
constexpr Colour grass{10, 100, 10};
constexpr Colour pipe_colour{100, 100, 100};
constexpr Colour crashed{220, 0, 0};

void put(uint8_t* fb, unsigned column, unsigned row, Colour colour) {
    put_pixel(fb, static_cast<uint16_t>(column), static_cast<uint8_t>(row), colour.red, colour.green, colour.blue);
}

void fill(uint8_t* fb, uint16_t first_column, uint8_t first_row, uint16_t last_column, uint8_t last_row,
          Colour colour) {
    fill_rect(fb, first_column, first_row, last_column, last_row, colour.red, colour.green, colour.blue);
}

// 0 below zero, else the integer part modulo 256.
uint8_t conv(double a) {
    if (a < 0) {
        return 0;
    }
    // Casting a double above 255 straight to uint8_t is undefined, so it passes through long long:
    // 260.0 becomes 4.
    return static_cast<uint8_t>(static_cast<long long>(a) % 256);
}

}  // namespace

void put_pixel(uint8_t* fb, uint16_t column, uint8_t row, uint8_t red, uint8_t green, uint8_t blue) {
    if (column < 1 || column > 400 || row < 1 || row > 240) {
        return;
    }
    // Columns lie one after another, each stored from the bottom row up: column 1, row 240 is at
    // offset 0, column 1, row 1 at 717, and column 400, row 1 at 287997, the buffer's last three
    // bytes.
    const long offset = ((column - 1L) * 240 + (240 - row)) * 3;
    fb[offset] = blue;
    fb[offset + 1] = green;
    fb[offset + 2] = red;
}

// The counters are wider than the game's 16 bits: the same pixels for every
// bound the game passes, and no endless loop at column 65535, which random
// states reach.
void fill_rect(uint8_t* fb, uint16_t first_column, uint8_t first_row, uint16_t last_column, uint8_t last_row,
               uint8_t red, uint8_t green, uint8_t blue) {
    for (unsigned c = first_column; c <= last_column; c++) {
        for (unsigned r = first_row; r <= last_row; r++) {
            put_pixel(fb, static_cast<uint16_t>(c), static_cast<uint8_t>(r), red, green, blue);
        }
    }
}

void paint_scene(uint8_t* fb, const game::GameState& s) {
    const game::Settings& set = s.settings;
    const game::FlightState& f = s.flight;
    const uint8_t g = static_cast<uint8_t>(240 - set.floor_height);

    fill(fb, 1, 1, 400, g, sky);
    fill(fb, 1, g, 400, 240, ground);

    const int32_t x0 = f.pipes[0].x;
    for (int32_t c = 1; c <= 400; c++) {
        put(fb, c, g, grass);
        for (int32_t k = 1; k <= 4; k++) {
            // The stripes slant and move with the first pipe: with x0 = 100, column 99 is set at k
            // = 1 and column 98 at k = 2. A negative multiple of 8 also leaves remainder 0, so
            // columns left of x0 match too.
            if ((c - x0 + k) % 8 == 0) {
                put(fb, c, (g + k) % 256, grass);
            }
        }
    }

    if (s.screen == game::Title) {
        return;
    }

    for (int i = 0; i < set.pipe_count && i < game::pipe_capacity; i++) {
        const int x = f.pipes[i].x;
        const int w = set.pipe_width;
        if (x > 400) {
            continue;
        }
        // Clamped before the narrowing to uint16_t, which would turn a negative column into a
        // large one: x = -30 with w = 50 fills columns 1 to 20.
        const int first = x <= 0 ? 1 : x;
        int last = x + w;
        if (x + w > 400) {
            last = 400;
        } else if (x + w <= 0) {
            last = 1;
        }
        const uint8_t gap_top = f.pipes[i].gap_top;
        fill(fb, static_cast<uint16_t>(first), 1, static_cast<uint16_t>(last), gap_top, pipe_colour);
        fill(fb, static_cast<uint16_t>(first), static_cast<uint8_t>((gap_top + set.gap_height) % 256),
             static_cast<uint16_t>(last), static_cast<uint8_t>((239 - set.floor_height + 256) % 256), pipe_colour);
    }

    Colour colour = crashed;
    if (s.screen != game::GameOver) {
        const double v = f.velocity;
        const uint8_t cyan = conv(200 + 1.5 * v);
        colour = Colour{conv(200 - 1.5 * v), cyan, cyan};
    }
    const uint16_t left = set.glimby_x;
    const uint16_t right = static_cast<uint16_t>((set.glimby_x + set.glimby_size) % 65536);
    // Both rows wrap: glimby_y = 0 with size 20 gives top 240 and bottom 4, and fill_rect paints
    // nothing when first exceeds last.
    const uint8_t top = static_cast<uint8_t>((240 - f.glimby_y + 256) % 256);
    const uint8_t bottom = static_cast<uint8_t>((240 - f.glimby_y + set.glimby_size + 256) % 256);
    fill(fb, left, top, right, bottom, colour);
}

}  // namespace reference
