// What must hold of the game state after every frame, whatever the input:
// shared by the soak test and the whole-game fuzzer.
#pragma once

#include <string>

#include "game/game_state.h"

namespace test_support {

// Empty when the state is sound, else what is wrong with it.
inline std::string broken_invariant(const game::GameState& s) {
    const auto field = [](const char* name, int value) { return std::string(name) + " " + std::to_string(value); };
    if (s.screen > game::SettingsMenu) return field("screen", s.screen);
    if (s.game_intact > 1) return field("game_intact", s.game_intact);
    if (s.new_highscore > 1) return field("new_highscore", s.new_highscore);
    if (s.text_drawn > 1) return field("text_drawn", s.text_drawn);
    if (s.settings.pipe_count != 6) return field("pipe_count", s.settings.pipe_count);
    if (s.settings.floor_height < 5 || s.settings.floor_height > 237)
        return field("floor_height", s.settings.floor_height);
    if (s.settings.glimby_x < 1 || s.settings.glimby_x > 400) return field("glimby_x", s.settings.glimby_x);
    if (s.repeat_counter > 5) return field("repeat_counter", s.repeat_counter);
    return "";
}

}  // namespace test_support
