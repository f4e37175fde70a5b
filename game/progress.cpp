/*
 * Condenses the shared game state into a by-value record.
 */
#include "game/progress.h"

#include "game/game_state.h"

namespace game {

Progress progress() {
    // Filled by position, so keep Progress's field order: swapped bools would still compile.
    return {state.screen == GameOver, state.new_highscore != 0, state.highscore, state.flight.score,
            state.game_intact != 0, state.screen == Playing};
}

}  // namespace game
