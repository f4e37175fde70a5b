// Input of the screens without a flight: title, game over, settings editor.
#pragma once

#include <cstdint>

#include "game/text_pages.h"

namespace game {

// Called by the frame loop in frames that begin on Title.
void handle_title(uint32_t keys_down);
// Called by the frame loop in frames that begin on GameOver.
void handle_game_over(uint32_t keys_down);
// Called by the frame loop in frames that begin on SettingsMenu.
void handle_settings(uint32_t keys_down);
// Called by the frame loop in every frame after the screen's operation; acts
// only when the screen is then GameOver or Title.
void handle_break_touch(uint32_t keys_down);
// Places the glimby and pipes for the settings preview.
void layout_preview();
// Whether this frame's touch point lies in the rectangle, bounds included.
bool touch_in_rect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom);
// The same for a page's touch area.
bool touch_in(const TouchArea& area);

}  // namespace game
