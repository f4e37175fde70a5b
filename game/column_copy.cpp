/*
 * Forwards to memcpy, so the two ranges must not overlap.
 */
#include "game/column_copy.h"

#include <cstring>

namespace game {

void copy_columns(uint8_t* to, const uint8_t* from, size_t bytes) { std::memcpy(to, from, bytes); }

}  // namespace game
