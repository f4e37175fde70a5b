// Text over the screens (the pause notice, the help, short notices): lines
// in the console's font on a dark panel, made as an RGBA image so that any
// way of presenting the window can lay it over the screens. None of it is
// in the game's frames or in a screenshot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/stylus.h"

namespace host {

struct Panel {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;  // rows from the top left, 4 bytes a pixel
    // Every panel made has an id of its own, so that a view can keep what it
    // made of one (a texture) until the panel changes.
    uint64_t id = 0;
};

// The lines in white on a near-black, slightly see-through panel with a
// thin grey border; each character 8 x 8, lines 10 pixels apart, a margin
// of 6 pixels. No lines, no panel (0 x 0).
Panel text_panel(const std::vector<std::string>& lines);

enum class PanelPlace { Centre, Bottom };
// Where a panel goes in an output of the given size: at the largest whole
// factor up to 2 that leaves a margin of 8 pixels, or when not even factor 1
// does, shrunk to fit; centred, or near the bottom edge.
Rect panel_rect(const Panel& panel, int output_w, int output_h, PanelPlace place);

// What the host lays over the screens: the whole window dimmed, and text
// panels drawn pixel for pixel into their rectangles.
struct PlacedPanel {
    const Panel* panel;
    Rect at;
};
struct Overlay {
    bool dimmed = false;
    std::vector<PlacedPanel> panels;
    bool empty() const { return !dimmed && panels.empty(); }
};

}  // namespace host
