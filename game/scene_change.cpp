#include "game/scene_change.h"

#include <cstring>

#include "game/game_state.h"

namespace game {

namespace {

constexpr int columns = platform::top_width;
constexpr int rows = platform::top_height;

static_assert(sizeof(SceneView::pipes) / sizeof(SceneView::pipes[0]) == pipe_capacity);

// The blocks of a column that hold rows r0..r1 (1 <= r0 <= r1 <= 240).
// Inside a column the bottom row comes first.
uint64_t row_blocks(int r0, int r1) {
    const size_t first = static_cast<size_t>(rows - r1) * 3 / picture_block_bytes;
    const size_t last = (static_cast<size_t>(rows - r0) * 3 + 2) / picture_block_bytes;
    return ((uint64_t{2} << last) - 1) & ~((uint64_t{1} << first) - 1);
}

// Marks the blocks of column c (1..400) that hold rows r0..r1, both already
// reduced as the renderer reduces them; cut to the picture.
void mark_rows(PictureBlocks* out, int c, int r0, int r1) {
    r0 = r0 < 1 ? 1 : r0;
    r1 = r1 > rows ? rows : r1;
    if (c < 1 || c > columns || r0 > r1) {
        return;
    }
    out->columns[c - 1] |= row_blocks(r0, r1);
}

// A pipe as the renderer paints it: its clipped columns and the rows of its
// two parts; not drawn at all right of the picture.
struct PipeShape {
    bool drawn;
    int first, last;
    int upper_last;
    int lower_first, lower_last;
};

PipeShape pipe_shape(const SceneView::Layout& layout, const SceneView::PipeView& pipe) {
    const int x = pipe.x;
    if (x > columns) {
        return {false, 0, 0, 0, 0, 0};
    }
    const int right = x + layout.pipe_width;
    return {true,
            x <= 0 ? 1 : x,
            right > columns ? columns
            : right <= 0    ? 1
                            : right,
            pipe.gap_top,
            static_cast<uint8_t>(pipe.gap_top + layout.gap_height),
            static_cast<uint8_t>(239 - layout.floor_height)};
}

void mark_pipe_column(PictureBlocks* out, const PipeShape& pipe, int c) {
    mark_rows(out, c, 1, pipe.upper_last);
    mark_rows(out, c, pipe.lower_first, pipe.lower_last);
}

void mark_pipe(PictureBlocks* out, const PipeShape& pipe) {
    for (int c = pipe.first; pipe.drawn && c <= pipe.last; c++) {
        mark_pipe_column(out, pipe, c);
    }
}

// A pipe that only moved sideways changes only the columns it left or
// reached; any other change, the columns it covered and covers.
void mark_pipe_change(PictureBlocks* out, const PipeShape& before, const PipeShape& after) {
    if (!before.drawn || !after.drawn || before.upper_last != after.upper_last ||
        before.lower_first != after.lower_first) {
        mark_pipe(out, before);
        mark_pipe(out, after);
        return;
    }
    const int from = before.first < after.first ? before.first : after.first;
    const int to = before.last > after.last ? before.last : after.last;
    for (int c = from; c <= to; c++) {
        const bool in_before = c >= before.first && c <= before.last;
        const bool in_after = c >= after.first && c <= after.last;
        if (in_before != in_after) {
            mark_pipe_column(out, after, c);
        }
    }
}

void mark_glimby(PictureBlocks* out, const SceneView& view) {
    const SceneView::Layout& layout = view.layout;
    const int first = layout.glimby_x;
    const int last = static_cast<uint16_t>(layout.glimby_x + layout.glimby_size);
    const int top = static_cast<uint8_t>(240 - view.glimby_y);
    const int bottom = static_cast<uint8_t>(240 - view.glimby_y + layout.glimby_size);
    for (int c = first; c <= last && c <= columns; c++) {
        mark_rows(out, c, top, bottom);
    }
}

// The stripes' blocks of each column where a pipe's upper part or the
// glimby lies over a stripe row: there the stripes differ from their
// pattern, so those columns are read as they are.
void mark_over_stripes(PictureBlocks* out, const SceneView& view, uint8_t g) {
    const SceneView::Layout& layout = view.layout;
    const auto over = [g](int r0, int r1) {
        for (int k = 1; k <= 4; k++) {
            const int row = static_cast<uint8_t>(g + k);
            if (row >= r0 && row <= r1) {
                return true;
            }
        }
        return false;
    };
    for (int i = 0; i < layout.pipe_count && i < pipe_capacity; i++) {
        const PipeShape pipe = pipe_shape(layout, view.pipes[i]);
        if (pipe.drawn && over(1, pipe.upper_last)) {
            for (int c = pipe.first; c <= pipe.last; c++) {
                out->columns[c - 1] |= out->stripes;
            }
        }
    }
    const int top = static_cast<uint8_t>(240 - view.glimby_y);
    const int bottom = static_cast<uint8_t>(240 - view.glimby_y + layout.glimby_size);
    if (over(top, bottom)) {
        const int last = static_cast<uint16_t>(layout.glimby_x + layout.glimby_size);
        for (int c = layout.glimby_x < 1 ? 1 : layout.glimby_x; c <= last && c <= columns; c++) {
            out->columns[c - 1] |= out->stripes;
        }
    }
}

}  // namespace

SceneView scene_view() {
    const Settings& s = state.settings;
    SceneView view{};
    view.layout = {static_cast<uint8_t>(state.screen), s.floor_height, s.pipe_count, s.pipe_width,
                   s.gap_height,  s.glimby_size, s.glimby_x};
    for (int i = 0; i < pipe_capacity; i++) {
        view.pipes[i] = {state.flight.pipes[i].x, state.flight.pipes[i].gap_top};
    }
    view.glimby_y = state.flight.glimby_y;
    view.velocity = state.flight.velocity;
    return view;
}

void scene_changes(const SceneView& before, const SceneView& after, PictureBlocks* out) {
    std::memset(out->columns, 0, sizeof out->columns);
    out->stripes = 0;
    out->whole = !(before.layout == after.layout);
    if (out->whole) {
        return;
    }
    const SceneView::Layout& layout = after.layout;
    const uint8_t g = static_cast<uint8_t>(240 - layout.floor_height);

    // The stripes follow pipe 0's column modulo 8: rows g + 1 to g + 4 of
    // every column, where nothing lies over them.
    if (((before.pipes[0].x - after.pipes[0].x) & 7) != 0) {
        for (int k = 1; k <= 4; k++) {
            const int row = static_cast<uint8_t>(g + k);
            out->stripes |= row >= 1 && row <= rows ? row_blocks(row, row) : 0;
        }
    }
    if (layout.screen == Title) {
        return;
    }
    for (int i = 0; i < layout.pipe_count && i < pipe_capacity; i++) {
        if (!(before.pipes[i] == after.pipes[i])) {
            mark_pipe_change(out, pipe_shape(layout, before.pipes[i]), pipe_shape(layout, after.pipes[i]));
        }
    }
    // The glimby lies over everything: where it was, the picture beneath
    // shows again.
    if (before.glimby_y != after.glimby_y || before.velocity != after.velocity) {
        mark_glimby(out, before);
        mark_glimby(out, after);
    }
    if (out->stripes != 0) {
        mark_over_stripes(out, before, g);
        mark_over_stripes(out, after, g);
    }
}

}  // namespace game
