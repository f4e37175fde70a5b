// What the window is opened with: the command line's choices, or a test's.
#pragma once

namespace host {

enum class Layout { Stacked, Side, Large };

struct WindowConfig {
    Layout layout = Layout::Stacked;
    int scale = 2;  // screen pixels to window pixels, 1 to 16
};

}  // namespace host
