#include "game/scene.h"

#include <cstring>

#include "game/column_copy.h"
#include "game/game_state.h"
#include "game/palette.h"
#include "platform/platform.h"

namespace game {

namespace {

constexpr int columns = platform::top_width;
constexpr int rows = platform::top_height;
constexpr size_t column_bytes = rows * 3;
// The stripes repeat every 8 columns.
constexpr size_t stripe_period_bytes = 8 * column_bytes;
// Columns are copied from columns painted before, in steps of up to 32
// columns (23040 bytes): their source stays in the first-level cache, and
// the steps are few and long, which the library's copy likes best.
constexpr size_t largest_copy = 32 * column_bytes;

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

// A column in one colour, made by the compiler: the background and the pipes
// are copied out of these, so no frame spends time on making them.
struct SolidColumn {
    uint8_t bytes[column_bytes];
};

constexpr SolidColumn solid_column(Colour colour) {
    SolidColumn column{};
    for (size_t i = 0; i < column_bytes; i += 3) {
        column.bytes[i] = colour.blue;
        column.bytes[i + 1] = colour.green;
        column.bytes[i + 2] = colour.red;
    }
    return column;
}

constexpr SolidColumn sky_column = solid_column(sky);
constexpr SolidColumn ground_column = solid_column(ground);
constexpr SolidColumn pipe_column = solid_column(pipe_colour);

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

// The rows of one pipe part as a run of a column's bytes: first and last
// row already reduced modulo 256, cut to the picture; no bytes when empty.
struct RowRun {
    size_t offset;
    size_t bytes;
};

RowRun row_run(uint8_t first_row, uint8_t last_row) {
    const int r0 = first_row < 1 ? 1 : first_row;
    const int r1 = last_row > rows ? rows : last_row;
    if (r0 > r1) {
        return {0, 0};
    }
    return {pixel_offset(1, r1), static_cast<size_t>(r1 - r0 + 1) * 3};
}

// Paints a run of a column in the colour of a solid column.
void paint_run(uint8_t* column, const SolidColumn& colour, RowRun run) {
    copy_columns(column + run.offset, colour.bytes + run.offset, run.bytes);
}

// A pipe as painted: its columns, already clipped, and its two parts.
struct PipeSpan {
    int first, last;
    RowRun upper, lower;

    bool covers(size_t offset) const {
        return (offset >= upper.offset && offset < upper.offset + upper.bytes) ||
               (offset >= lower.offset && offset < lower.offset + lower.bytes);
    }
};

// The pipes that are painted, with the columns their caller clips them to.
int pipe_spans(PipeSpan* spans) {
    const Settings& s = state.settings;
    int count = 0;
    for (int i = 0; i < s.pipe_count && i < pipe_capacity; i++) {
        const Pipe& p = state.flight.pipes[i];
        const int x = p.x;
        if (x > columns) {
            continue;
        }
        const int right = x + s.pipe_width;
        spans[count++] = {
            x <= 0 ? 1 : x,
            right > columns ? columns
            : right <= 0    ? 1
                            : right,
            row_run(1, p.gap_top),
            row_run(static_cast<uint8_t>(p.gap_top + s.gap_height), static_cast<uint8_t>(239 - s.floor_height))};
    }
    return count;
}

// Columns first..last, over which the same pipes stand, each byte written
// once: the background column with the pipes' parts goes into the first
// column, is doubled into the first 8 columns, which get the stripes, and
// those are copied onward in doubling steps. A stripe is one pixel in every
// 8th column, so every copy has its stripes in the right places. The pipes
// are painted over the stripes, so a stripe under a pipe stays
// pipe-coloured.
void paint_columns(uint8_t* fb, int first, int last, const uint8_t* background, const PipeSpan* over, int over_count,
                   uint8_t g) {
    uint8_t* const start = fb + static_cast<size_t>(first - 1) * column_bytes;
    copy_columns(start, background, column_bytes);
    for (int i = 0; i < over_count; i++) {
        paint_run(start, pipe_column, over[i].upper);
        paint_run(start, pipe_column, over[i].lower);
    }
    const size_t total = static_cast<size_t>(last - first + 1) * column_bytes;
    const size_t block = total < stripe_period_bytes ? total : stripe_period_bytes;
    for (size_t done = column_bytes; done < block; done *= 2) {
        copy_columns(start + done, start, done < block - done ? done : block - done);
    }

    // Row g + k carries a stripe pixel in every column c where c - x0 + k
    // is divisible by 8 (x0 the column of pipe 0).
    const int x0 = state.flight.pipes[0].x;
    const int block_columns = static_cast<int>(block / column_bytes);
    for (int k = 1; k <= 4; k++) {
        const int row = (g + k) & 0xff;
        if (row < 1 || row > rows) {
            continue;
        }
        const size_t offset = pixel_offset(1, row);
        bool covered = false;
        for (int i = 0; i < over_count; i++) {
            covered = covered || over[i].covers(offset);
        }
        // The low three bits of c - x0 + k are zero: c = x0 - k modulo 8.
        const int c = first + ((x0 - k - first) & 7);
        if (!covered && c < first + block_columns) {
            put(fb, c, row, grass);
        }
    }

    for (size_t done = block; done < total;) {
        size_t chunk = done < largest_copy ? done : largest_copy;
        chunk = chunk < total - done ? chunk : total - done;
        copy_columns(start + done, start, chunk);
        done += chunk;
    }
}

// The whole picture but the glimby, column run by column run: the columns
// between two pipe edges have the same pipes over the same background.
void paint_background_and_pipes(uint8_t* fb, uint8_t g) {
    // Sky down to the grass row, ground from there, the grass line over it.
    uint8_t background[column_bytes];
    paint_run(background, sky_column, row_run(1, g));
    paint_run(background, ground_column, row_run(g, rows));
    put(background, 1, g, grass);

    PipeSpan spans[pipe_capacity];
    const int span_count = state.screen == Title ? 0 : pipe_spans(spans);
    for (int first = 1; first <= columns;) {
        PipeSpan over[pipe_capacity];
        int over_count = 0;
        int next = columns + 1;
        for (int i = 0; i < span_count; i++) {
            if (spans[i].first > first) {
                next = spans[i].first < next ? spans[i].first : next;
            } else if (spans[i].last >= first) {
                over[over_count++] = spans[i];
                next = spans[i].last + 1 < next ? spans[i].last + 1 : next;
            }
        }
        paint_columns(fb, first, next - 1, background, over, over_count, g);
        first = next;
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
    paint_background_and_pipes(fb, g);
    if (state.screen != Title) {
        paint_glimby(fb);
    }
}

void draw_scene() { paint_scene(platform::top_back_buffer()); }

}  // namespace game
