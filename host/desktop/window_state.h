// How the player left the window, kept for the next run in a small INI
// file under $XDG_STATE_HOME/glimby-pixel/ (~/.local/state/glimby-pixel/):
// the layout, the scale, the window's size and whether it was fullscreen.
#pragma once

#include <string>

#include "host/desktop/window_config.h"

namespace host {

// $XDG_STATE_HOME/glimby-pixel/window.ini, or
// ~/.local/state/glimby-pixel/window.ini; empty when neither is absolute.
std::string window_state_path();

// The state's entries over *config (layout, scale, fullscreen and the
// window's size). Entries that are not understood, and a file that is
// missing or unreadable, change nothing: the state is only a convenience.
void parse_window_state(const std::string& text, WindowConfig* config);
// Reads the file (a plain file of a few kilobytes only; anything else is
// skipped with one line on standard error), first removing the temporary
// files that saves killed on the way left next to it.
void load_window_state(const std::string& path, WindowConfig* config);
// The state as the file holds it.
std::string window_state_text(Layout layout, int scale, int width, int height, bool fullscreen);
// Writes the file by the card's atomic replace (platform/file_replace.h),
// making the directory when missing. False with a message in *error when
// it could not be written; the old file is then as it was.
bool save_window_state(const std::string& path, const std::string& text, std::string* error);

}  // namespace host
