// The frame log's CRC-32 of a top picture from the CRC of the picture
// before it, reading only the blocks that may differ (game/scene_change.h).
// CRC-32 is linear: for two pictures of one size, CRC(after) is CRC(before)
// xor the CRC, without its inversions, of the bytes they differ by. Each
// changed block's difference is carried to the end of the picture by
// carry-less multiplication where the CPU has it (PCLMULQDQ on x86-64,
// PMULL on ARMv8), by tables elsewhere; the value is the same either way.
#pragma once

#include <cstdint>

#include "game/scene_change.h"

namespace host {

// The CRC-32 of `after`, a whole top picture, given the CRC-32 of `before`
// and the blocks outside of which the two are the same (not whole).
using PictureCrcUpdate = uint32_t (*)(uint32_t crc_before, const uint8_t* before, const uint8_t* after,
                                      const game::PictureBlocks& changed);

struct PictureCrcPath {
    const char* name;  // "PCLMULQDQ", "PMULL" or "table"
    PictureCrcUpdate update;
};

// The fastest path this CPU has, chosen once.
const PictureCrcPath& picture_crc_path();
// Every path this CPU can run, the tables last: for the tests.
int picture_crc_paths(const PictureCrcPath** out);

}  // namespace host
