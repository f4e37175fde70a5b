// Where two top pictures may differ, from the states they were painted
// from: the frame log updates its CRC through these blocks alone instead of
// reading the whole picture every frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screens.h"

namespace game {

// The picture in 16-byte blocks: each column's 720 bytes are 45 of them.
constexpr size_t picture_block_bytes = 16;
constexpr size_t column_blocks = platform::top_height * 3 / picture_block_bytes;
static_assert(platform::top_height * 3 % picture_block_bytes == 0);

struct PictureBlocks {
    // Any byte may differ: the settings or the screen changed.
    bool whole;
    // Bit k of columns[c]: bytes 16k to 16k + 15 of column c + 1 may differ.
    // Unset where whole.
    uint64_t columns[platform::top_width];
    // The blocks of a column that hold the stripes, when they moved; else 0.
    // In every column whose own bits miss all of these, the stripes' move
    // is all that differs there, and alike in columns 8 apart: one such
    // column of each eight tells the difference of all of them.
    uint64_t stripes;
};

// Everything the picture is painted from, and nothing else: two states
// with the same view paint the same picture.
struct SceneView {
    struct Layout {
        uint8_t screen;
        uint8_t floor_height;
        uint8_t pipe_count;
        uint8_t pipe_width;
        uint8_t gap_height;
        uint8_t glimby_size;
        uint16_t glimby_x;
        bool operator==(const Layout&) const = default;
    } layout;
    struct PipeView {
        int16_t x;
        uint8_t gap_top;
        bool operator==(const PipeView&) const = default;
    } pipes[6];  // as many as the state holds
    uint8_t glimby_y;
    int16_t velocity;
};

// Called by the host between frames: the view of the state as it stands,
// which after a frame is the state its picture was painted from.
SceneView scene_view();

// The blocks in which the picture painted from `after` may differ from the
// one painted from `before`: a superset, the whole picture when the layout
// changed.
void scene_changes(const SceneView& before, const SceneView& after, PictureBlocks* out);

}  // namespace game
