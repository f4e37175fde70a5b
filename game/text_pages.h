// The bottom-screen pages, written through standard output, which the
// platform routes to its text console.
#pragma once

#include <cstdint>

namespace game {

// A touch area of a page, in bottom-screen pixels, bounds included. The
// console's rows are 8 pixels tall: row r covers pixels 8r to 8r + 7.
struct TouchArea {
    uint16_t left, top, right, bottom;
};

// Around "Press Y or tap here to restart", row 19 (pixels 152 to 159) of
// the game-over page.
constexpr TouchArea restart_area{30, 145, 275, 163};
// Around "Tap here to break the game", row 28 (pixels 224 to 231) of the
// title and game-over pages.
constexpr TouchArea break_area{45, 215, 260, 239};

// Called by the frame loop every frame: writes the current screen's page
// when text_drawn is 0, then sets it to 1.
void draw_text_page();

}  // namespace game
