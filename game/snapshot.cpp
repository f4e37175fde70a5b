/*
 * Packs the random source's 64-bit state and the GameState record into one block of bytes, and
 * unpacks them by the same layout: the number at byte 0, the record right behind it.
 */
#include "game/snapshot.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "game/game_state.h"

namespace game {

static_assert(std::is_trivially_copyable_v<GameState>);
static_assert(sizeof(uint64_t) + sizeof(GameState) <= sizeof(Snapshot::bytes));

void take_snapshot(Snapshot* out) {
    // Cleared first, so the bytes behind the record are the same in every snapshot.
    std::memset(out->bytes, 0, sizeof out->bytes);
    const uint64_t random = random_source_state();
    std::memcpy(out->bytes, &random, sizeof random);
    std::memcpy(out->bytes + sizeof random, &state, sizeof state);
}

void restore_snapshot(const Snapshot& snapshot) {
    uint64_t random = 0;
    std::memcpy(&random, snapshot.bytes, sizeof random);
    std::memcpy(&state, snapshot.bytes + sizeof random, sizeof state);
    set_random_source_state(random);
}

}  // namespace game
