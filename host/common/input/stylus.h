// The stylus as driven by one pointer (a mouse, a pen or the first finger),
// shared by the desktop window and the web page: down while the press that
// began on the bottom screen is held and the pointer is on it; leaving the
// screen lifts it, coming back puts it down. A press and release between two
// frames still gives one frame of touch.
#pragma once

#include <cstdint>

namespace host {

// A rectangle in output pixels (the window's or the canvas's).
struct Rect {
    int x, y, w, h;
};

// The bottom-screen pixel under the output point (x, y) when the bottom
// screen is shown at `bottom`; false when the point is not on it.
bool touch_point(const Rect& bottom, double x, double y, uint16_t* px, uint16_t* py);

class Stylus {
public:
    void press(const Rect& bottom, double x, double y);
    void move(const Rect& bottom, double x, double y);
    void release();
    // Focus lost: lifted at once, the pending touch too.
    void lift();
    // Called once per frame: whether it touches and where.
    bool read(uint16_t* px, uint16_t* py);

private:
    bool held_ = false;       // the press began on the bottom screen
    bool on_screen_ = false;  // the pointer is on it now
    bool pending_ = false;    // a touch that has not been read yet
    uint16_t px_ = 0, py_ = 0;
};

}  // namespace host
