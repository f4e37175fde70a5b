// What the platform's modules call of each other; neither the game nor the
// host sees it.
#pragma once

#include "platform/port.h"

namespace platform {

// The port the host filled in, or the inert one.
const Port& port();

// Each module back to its state at program start, for platform_reset.
void screens_reset();
void console_reset();
void input_reset();
void storage_reset();
void replace_reset();

// Each module's part of a snapshot.
void console_save(Snapshot* out);
void console_restore(const Snapshot& in);
void input_save(Snapshot* out);
void input_restore(const Snapshot& in);
void screens_save(Snapshot* out);
void screens_restore(const Snapshot& in);
// Paints a grid of console_rows x console_columns characters as the bottom
// image, as console_render does the console's own.
void render_cells(const char* cells, uint8_t* rgb);

// A temporary file of file_replace.cpp marked as this program's, whether
// one is, and the mark taken off once it is renamed into place
// (file_mark.cpp; on the page, file_mark_web.cpp).
void mark_temporary(int fd);
bool marked_temporary(int fd);
void unmark_temporary(int fd);

// Called by open_console: what the game prints to standard output reaches
// the console, byte for byte and in order, by the next flush_screens,
// console_write or close_screens. The native build and the web page route
// it each in their own way (console_stream.cpp, console_web.cpp).
void route_stdout_to_console();
// Called by flush_screens, console_write, console_reset and restore_stdout
// first: hands the console what was printed since (nothing to do where every
// byte arrives at once).
void take_stdout();
// Called by close_screens and platform_reset: standard output goes where it
// went before, after the console has taken what was printed.
void restore_stdout();
// The console's interpreter itself, for take_stdout.
void console_take(const char* bytes, size_t count);

}  // namespace platform
