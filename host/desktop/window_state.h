// How the player left the window, kept for the next run in a small INI
// file under $XDG_STATE_HOME/glimby-pixel/ (~/.local/state/glimby-pixel/):
// the layout, the scale and scaling, the window's size and place, whether
// it was fullscreen, and what the configuration file said of those then.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "host/desktop/window_config.h"
#include "host/common/files/report.h"

namespace host {

// $XDG_STATE_HOME/glimby-pixel/window.ini, or
// ~/.local/state/glimby-pixel/window.ini; empty when neither is absolute.
std::string window_state_path();

// How the window was left. Each entry may be missing (or not understood),
// and is then not taken.
struct WindowState {
    std::optional<Layout> layout;
    std::optional<int> scale;
    std::optional<Scaling> scaling;
    std::optional<bool> fullscreen;
    std::optional<WindowSize> size;  // out of fullscreen
    std::optional<std::pair<int, int>> position;
    // What the configuration file said of the settings above when the state
    // was written; none in a state written before that was kept.
    std::optional<KeptSettings> configured;
};

// A state file's text. A file that cannot be understood, or keeps a size
// below the layout's smallest (the screens pixel for pixel), is damaged:
// nothing of it is taken.
WindowState parse_window_state(const std::string& text);
// The file, or no state when it is missing or unreadable: the state is
// only a convenience. Only a plain file of a few kilobytes is read; anything
// else is skipped with one line on standard error. The temporary files that
// saves killed on the way left next to it go first.
WindowState load_window_state(const std::string& path);
// The state over *config: each setting as it was left, unless the
// configuration file's entry for it was edited since the state was written
// (it now says otherwise than the state recorded); the size and place only
// while the layout and the scale are the state's.
void apply_window_state(const WindowState& state, WindowConfig* config);
// The state as the file holds it; every entry is given.
std::string window_state_text(const WindowState& state);
// Writes the file by the card's atomic replace (replace_file, files.h),
// making the directory when missing. False with a message in *error when it could not be written;
// the old file is then as it was.
bool save_window_state(const std::string& path, const std::string& text, Error* error);

}  // namespace host
