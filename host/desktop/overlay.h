// Text over the screens (the pause notice, the help, short notices): lines
// in the console's font on a dark panel, made as an RGBA image so that any
// way of presenting the window can lay it over the screens. None of it is
// in the game's frames or in a screenshot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/input/stylus.h"

namespace host {

// A panel's text: a margin around it, each character 8 x 8, the lines 10
// pixels apart.
constexpr int text_margin = 6;
constexpr int text_glyph_size = 8;
constexpr int text_line_height = 10;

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

// The pad pointer's mark: a small cross, white on black, 9 x 9, its centre
// at (4, 4); touching, it is filled.
const Panel& pointer_mark(bool touching);

enum class PanelPlace { Centre, Bottom, Top };
// Where a panel goes in an output of the given size: at the largest whole
// factor up to 2 that leaves a margin of 8 pixels, centred or near the
// bottom or the top edge. Never below factor 1 and never at a fraction, which would
// drop rows and columns of the text: a panel too big even at 1 is cut by
// the output's edges (text_room says how much text fits).
Rect panel_rect(const Panel& panel, int output_w, int output_h, PanelPlace place);
// The same within an area of the output (a screen, part of one).
Rect panel_rect_in(const Panel& panel, const Rect& area, PanelPlace place);

// How much text a panel in an output of the given size holds at factor 1.
struct TextRoom {
    int columns, rows;
};
TextRoom text_room(int output_w, int output_h);
// The lines, each longer than columns broken at its last blank (or comma)
// that fits, the rest indented by two; a word longer than a line is cut.
std::vector<std::string> wrapped(const std::vector<std::string>& lines, int columns);
// Page `page` (from 0; past the last, the last) of the lines when rows of
// them fit, its last row saying how to go on: more_line on all but the
// last page, last_line on the last. A label (a line ending in ':') never
// ends a page: it starts the next one, beside what it names.
std::vector<std::string> text_page(const std::vector<std::string>& lines, int rows, int page,
                                   const std::string& more_line, const std::string& last_line);
// How many pages text_page makes of the lines.
int page_count(const std::vector<std::string>& lines, int rows);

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
