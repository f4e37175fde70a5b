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

// Called by open_console: every write to standard output reaches
// console_write at once, unbuffered. The native build and the web page route
// it each in their own way (console_stream.cpp, console_web.cpp).
void route_stdout_to_console();
// Called by close_screens: standard output goes where it went before.
void restore_stdout();

}  // namespace platform
