/*
 * Pins the generator's first three values after seeding with 0.
 */
#include <gtest/gtest.h>

#include "game/game_state.h"

TEST(RandomSource, SeedZero) {
    game::srand(0);
    EXPECT_EQ(game::rand(), 0);
    EXPECT_EQ(game::rand(), 1481765933);
    EXPECT_EQ(game::rand(), 1085377743);
}
