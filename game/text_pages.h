// The bottom-screen pages, written through standard output, which the
// platform routes to its text console.
#pragma once

namespace game {

// Called by the frame loop every frame: writes the current screen's page
// when text_drawn is 0, then sets it to 1.
void draw_text_page();

}  // namespace game
