// The viewer in the window (--watch): a recorded run shown at its pace or
// another, with keys of its own (the viewer takes no game input), a seek
// bar the mouse clicks and drags, and lines at the top of the bottom
// screen, never in the game's frames, of what the frame on display holds.
#pragma once

#include <cstdint>
#include <string>

#include "host/common/run/viewer.h"

namespace host {

class WindowViewer {
public:
    // Puts the viewer over the open window, which must outlive this.
    explicit WindowViewer(Viewer* viewer);
    ~WindowViewer();
    WindowViewer(const WindowViewer&) = delete;
    WindowViewer& operator=(const WindowViewer&) = delete;

    // One turn of the loop at the monotonic time: the window's events (the
    // viewer's keys among them), then the next slice of the first pass or
    // the frames due since the last turn, and the picture when it changed.
    // False once the window is to close.
    bool step(int64_t now_ns);
    // Shows the frame on display and the lines over it, when they changed.
    void show();

private:
    Viewer* viewer_;
    int64_t last_ns_ = -1;
    std::string shown_line_;
};

// The loop over WindowViewer::step, paced by the window's frames, until
// the window is closed or a stop is asked for.
void watch_in_window(Viewer* viewer);

}  // namespace host
