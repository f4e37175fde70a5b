// What lies over the screens, from the state of the window's parts: the
// dimming while the game is held, the lines of what holds it (the pause
// notice, the question, the help, the controls page), the viewer's and
// practice's lines, and the pad pointer's mark. window_view.cpp draws it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/desktop/window.h"

namespace host {

// Dimmed while the game is held, and the lines of what holds it, laid out
// for the room; none when empty.
bool window_dimmed(const Window& w);
std::vector<std::string> centre_lines(const Window& w, int columns, int rows);
// Whether those lines are a box (the pause notice, the question), which is
// laid where it hides no play, rather than a page (the help, the controls
// page), which has the whole window.
bool centre_is_box(const Window& w);
// The help's text at this width, before it is cut into pages.
std::vector<std::string> help_text(const Window& w, int columns);
// The viewer's lines and practice's; none without either.
std::vector<std::string> watcher_lines(const Window& w);
// Where the pad pointer is on the bottom screen while it is on; false
// while it is off.
bool pad_pointer_at(const Window& w, uint16_t* px, uint16_t* py, bool* touching);
// The clock the question's times are read on: the monotonic clock, or a
// test's, which then drives the time by steps.
int64_t window_clock_ns();
void set_actions_clock(int64_t (*now_ns)());

}  // namespace host
