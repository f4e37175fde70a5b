/*
 * Keeps a text grid that printed bytes are written into, and draws it as RGB pixels. Bytes go
 * through console_take to take, a small state machine that either writes a character at the cursor
 * or collects an escape sequence, which finish_escape then carries out. Grid, cursor, half-read
 * sequence and change counter share one static Console, so a snapshot can copy them together.
 * open_console blanks the grid before it routes stdout here.
 */
#include "platform/console.h"

#include "platform/internal.h"

#include <cstring>

namespace platform {

namespace {

// One glyph of 8 rows for each code from 32 to 126, so the index is the code minus 32: 'A' (65) is
// entry 33.
const uint8_t font[95][8] = {
#include "platform/font8x8.inc"
};

constexpr uint8_t text_grey = 192;

struct Console {
    char cells[console_rows][console_columns];
    // The cursor may stand off the grid; set_cell drops what is written there.
    int row, column;
    // Escape sequence being read: 0 none, 1 after ESC, 2 inside "[...".
    int escape;
    int params[2];
    int param_count;
    // Rises when a cell's content changes, so a reader can skip work while it stays the same.
    uint64_t version;
};

Console console;

void set_cell(int row, int column, char c) {
    if (row < 0 || row >= console_rows || column < 0 || column >= console_columns) {
        return;
    }
    if (console.cells[row][column] != c) {
        console.cells[row][column] = c;
        console.version++;
    }
}

void clear() {
    for (int r = 0; r < console_rows; r++) {
        for (int k = 0; k < console_columns; k++) {
            set_cell(r, k, ' ');
        }
    }
    console.row = 0;
    console.column = 0;
}

// Positions count from 0 and missing numbers are 0: ESC[5;10H goes to row 5, column 10, and ESC[H
// to the top left corner. Other final letters only end the sequence.
void finish_escape(char final) {
    const int first = console.params[0];
    const int second = console.params[1];
    if (final == 'J' && console.param_count >= 1 && first == 2) {
        clear();
    } else if (final == 'f' || final == 'H') {
        console.row = first;
        console.column = second;
    }
    console.escape = 0;
}

void take(char c) {
    if (console.escape == 1) {
        if (c == '[') {
            console.escape = 2;
            console.params[0] = console.params[1] = 0;
            console.param_count = 0;
        } else {
            console.escape = 0;
        }
        return;
    }
    if (console.escape == 2) {
        if (c >= '0' && c <= '9') {
            if (console.param_count == 0) {
                console.param_count = 1;
            }
            int& p = console.params[console.param_count - 1];
            // Cap the value: any position this far out is off the grid anyway.
            if (p < 100000) {
                p = p * 10 + (c - '0');
            }
        } else if (c == ';') {
            // A leading ';' leaves the first number 0: ESC[;7H means row 0, column 7.
            if (console.param_count == 0) {
                console.param_count = 1;
            }
            if (console.param_count < 2) {
                console.param_count++;
            }
        } else {
            finish_escape(c);
        }
        return;
    }
    if (c == '\x1b') {
        console.escape = 1;
    } else if (c == '\n') {
        // Nothing scrolls: below the last row text is dropped until a sequence moves the cursor
        // back.
        console.row++;
        console.column = 0;
    } else {
        set_cell(console.row, console.column, c);
        // Long lines don't wrap; the column stops just past the right edge.
        if (console.column < console_columns) {
            console.column++;
        }
    }
}

}  // namespace

void console_take(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; i++) {
        take(bytes[i]);
    }
}

// What the game printed before comes first.
void console_write(const char* bytes, size_t count) {
    take_stdout();
    console_take(bytes, count);
}

char console_cell(int row, int column) {
    if (row < 0 || row >= console_rows || column < 0 || column >= console_columns) {
        return ' ';
    }
    return console.cells[row][column];
}

// Rows follow each other with no terminating zero, so readers must go by console_columns.
const char* console_text() { return &console.cells[0][0]; }

uint64_t console_version() { return console.version; }

void console_reset() {
    take_stdout();
    std::memset(console.cells, ' ', sizeof console.cells);
    console.row = console.column = 0;
    console.escape = 0;
    console.version++;
}

void console_render(uint8_t* rgb) { render_cells(&console.cells[0][0], rgb); }

void render_cells(const char* cells, uint8_t* rgb) {
    for (int y = 0; y < console_rows * 8; y++) {
        uint8_t* line = rgb + static_cast<size_t>(y) * console_columns * 8 * 3;
        for (int k = 0; k < console_columns; k++) {
            const unsigned char c = static_cast<unsigned char>(cells[(y / 8) * console_columns + k]);
            const uint8_t bits = (c >= 32 && c <= 126) ? font[c - 32][y % 8] : 0;
            for (int x = 0; x < 8; x++) {
                // The top bit is the leftmost pixel.
                const uint8_t v = (bits & (0x80 >> x)) ? text_grey : 0;
                uint8_t* p = line + (k * 8 + x) * 3;
                p[0] = p[1] = p[2] = v;
            }
        }
    }
}

void console_save(Snapshot* out) {
    std::memcpy(out->console_cells, console.cells, sizeof console.cells);
    out->console_row = console.row;
    out->console_column = console.column;
    // Saved too, so a snapshot taken in the middle of a sequence resumes there.
    out->console_escape = console.escape;
    out->console_params[0] = console.params[0];
    out->console_params[1] = console.params[1];
    out->console_param_count = console.param_count;
    out->console_version = console.version;
}

void console_restore(const Snapshot& in) {
    std::memcpy(console.cells, in.console_cells, sizeof console.cells);
    console.row = in.console_row;
    console.column = in.console_column;
    console.escape = in.console_escape;
    console.params[0] = in.console_params[0];
    console.params[1] = in.console_params[1];
    console.param_count = in.console_param_count;
    // This can lower the version, so compare for a difference, not for a greater number.
    console.version = in.console_version;
}

// Codes without a glyph get the space's, so the result is never null.
const uint8_t* console_glyph(char c) {
    const unsigned char code = static_cast<unsigned char>(c);
    return font[(code >= 32 && code <= 126) ? code - 32 : 0];
}

void open_console() {
    console_reset();
    clear();
    route_stdout_to_console();
}

}  // namespace platform
