// The platform's side that faces the host. The host fills in a Port once at
// start-up; the platform calls it for everything that lies outside the
// handheld (the display, the run loop, the input and the clock), so the
// platform depends on no host code. The rest are the host's views into the
// platform's state. The game never includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/input.h"

namespace platform {

// One reading of an input source: the keys held (without KEY_TOUCH) and the
// stylus.
struct HeldInput {
    uint32_t keys;
    bool touched;
    uint16_t px;
    uint16_t py;
};

struct Port {
    // Called by present_screens with the frame now on display: its number
    // (from 1), the top buffer in its column-major layout and the bottom
    // image (RGB rows).
    void (*present)(uint64_t frame, const uint8_t* top, const uint8_t* bottom_rgb);
    // Called by app_running, which only the handheld's own loop (the game's
    // main) asks: false once the program is to close. A host that drives
    // the frames itself asks its own question before each.
    bool (*running)();
    // Called by scan_input: this frame's held input.
    void (*read_input)(HeldInput* held);
    // Called by clock_ms: this frame's clock in milliseconds.
    uint64_t (*clock_ms)();
    // Called by top_picture_wanted, once a frame: whether anyone looks at
    // this frame's top picture (a window, a frame log, a dump). When no one
    // does, the frame is not painted and present shows a stale buffer.
    bool (*picture_wanted)();
};

// Called by the host at start-up; null puts back the inert port, with which
// app_running says stop at once.
void set_port(const Port* port);

// Puts every piece of the platform's state back as at program start: the
// screens, the console, the input scan, the card directory, the port.
void platform_reset();

// --- the console ---
// What the game prints reaches the console at the next flush_screens (and
// before any console_write); the views below show the console as of then.

// Feeds bytes to the console interpreter: "\x1b[2J" clears, "\x1b[r;cf" and
// "\x1b[r;cH" place the cursor, line feed goes to column 0 of the next row,
// anything else paints a cell. Writes outside the grid are dropped.
void console_write(const char* bytes, size_t count);
// The character in a cell (a blank where nothing was printed); a blank for
// a cell off the grid.
char console_cell(int row, int column);
// The whole grid, row by row: console_rows * console_columns characters.
const char* console_text();
// Counts every change of the grid's contents; the frame log compares it.
uint64_t console_version();
// Paints the grid as the 320 x 240 bottom image, RGB row-major from the top
// left, light grey on black.
void console_render(uint8_t* rgb);

// The console's 8 x 8 font, for the host's own text over the screens: the
// eight rows of a character, top row first, leftmost pixel in the high bit;
// a blank for characters outside 32 to 126.
const uint8_t* console_glyph(char c);

// --- input ---

// The edge detection of scan_input on its own: feeds one reading and
// returns the newly pressed set.
uint32_t input_feed(const HeldInput& held);

// --- snapshots ---

// The platform's whole state between two frames: the console's grid, cursor
// and version, the input scan's held keys and touch point, which top buffer
// is on display, the frame count and what the bottom image shows. The top
// buffers' pixels are not in it: every frame paints the whole of the one it
// presents, so the first frame after a restore shows what the original run
// showed. The bottom image is painted again from the text it showed.
struct Snapshot {
    char console_cells[console_rows][console_columns];
    int console_row, console_column;
    int console_escape, console_params[2], console_param_count;
    uint64_t console_version;
    uint32_t held_before, held_now;
    uint16_t touch_x, touch_y;
    int shown_buffer;
    uint64_t presented;
    uint64_t rendered_version;
    bool rendered_once;
    char rendered_text[console_rows][console_columns];
};

// Called by the host between frames.
void take_snapshot(Snapshot* out);
void restore_snapshot(const Snapshot& snapshot);

// --- storage ---

// The directory that stands for the card; a directory that does not exist
// is a missing card. Set by the host at start-up, before any save.
void sd_set_directory(const char* path);
// A file as a recorded session found it on its card, for a replay of that
// session: opening `name` for reading gives these bytes instead of the
// card's file, card or no card; writes go to the card as ever. Set by the
// host before the game starts; platform_reset() forgets it.
void sd_set_recorded_file(const char* name, const uint8_t* bytes, size_t size);
// From now on saves are made on a thread of the platform's own, one after
// another, so that a save waiting for the card's lock holds up no frame.
// Without it each save is made before sd_close returns.
void sd_save_in_background();
// Waits until every save handed over so far is made or has failed (a save
// waits about a second at most for the card's lock; after
// give_up_lock_waits, not at all).
void sd_finish_saves();

// A save that could not be made: the card's directory and what went wrong.
struct SaveFailure {
    std::string directory;
    std::string problem;
};
// The news of a failed save, once: true for the first save that failed,
// and again only after one has been made since. Any thread may make saves
// fail; the host asks between frames.
bool sd_take_save_failure(SaveFailure* out);

}  // namespace platform
