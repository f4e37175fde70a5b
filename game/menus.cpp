#include "game/menus.h"

#include "game/game_state.h"
#include "platform/platform.h"

namespace game {

namespace {

// Touch areas on the bottom screen, in pixels, bounds included.
constexpr uint16_t minus_left = 120, minus_right = 145;
constexpr uint16_t plus_left = 168, plus_right = 193;

// The settings rows in page order; the index a band selects.
enum SettingRow {
    GlimbySize,
    PipeWidth,
    PipeSpacing,
    GapHeight,
    FloorHeight,
    FlapPower,
    VelocityDivider,
    Gravity,
    Speed,
    GlimbyX,
    NoRow,
};

// The first band is a closed range; each later band takes what no earlier
// band took up to its upper bound, so the top of the screen falls into the
// second row.
SettingRow band_row(uint16_t left, uint16_t right) {
    if (touch_in_rect(left, 37, right, 52)) return GlimbySize;
    const uint16_t py = state.touch.py;
    if (py <= 68) return PipeWidth;
    if (py <= 84) return PipeSpacing;
    if (py <= 100) return GapHeight;
    if (py <= 116) return FloorHeight;
    if (py <= 132) return FlapPower;
    if (py <= 148) return VelocityDivider;
    if (py <= 164) return Gravity;
    if (py <= 180) return Speed;
    if (py <= 196) return GlimbyX;
    return NoRow;
}

// Every change of a value breaks the game.
template <typename T>
void change(T& field, int value) {
    field = static_cast<T>(value);
    state.game_intact = 0;
}

// One press of a sign: delta is -1 or +1. A value without bounds wraps at
// its width, so a press always changes it; a value held at a bound is left
// alone, and so is game_intact.
void apply_rule(SettingRow row, int delta) {
    Settings& s = state.settings;
    switch (row) {
        case GlimbySize: change(s.glimby_size, s.glimby_size + delta); break;
        case PipeWidth: change(s.pipe_width, s.pipe_width + delta); break;
        case PipeSpacing: change(s.pipe_spacing, s.pipe_spacing + delta); break;
        case GapHeight: change(s.gap_height, s.gap_height + delta); break;
        case FloorHeight:
            if ((delta < 0 && s.floor_height > 5) || (delta > 0 && s.floor_height < 237)) {
                change(s.floor_height, s.floor_height + delta);
            }
            break;
        case FlapPower: change(s.flap_power, s.flap_power + delta); break;
        case VelocityDivider: change(s.velocity_divider, s.velocity_divider + delta); break;
        case Gravity: change(s.gravity, s.gravity + delta); break;
        case Speed:
            if (delta > 0 || s.speed > 1) {
                change(s.speed, s.speed + delta);
            }
            break;
        case GlimbyX:
            if ((delta < 0 && s.glimby_x > 1) || (delta > 0 && s.glimby_x < 400)) {
                change(s.glimby_x, s.glimby_x + delta);
            }
            break;
        case NoRow: break;
    }
}

// A touch in one sign column: the row's rule on the counter's beat ("X Pos."
// on every frame), and the page redrawn whatever the row.
void edit_column(uint16_t left, uint16_t right, int delta, uint8_t& n) {
    if (state.touch.px < left || state.touch.px > right) {
        return;
    }
    const SettingRow row = band_row(left, right);
    if (row != NoRow) {
        if (n == 0 || row == GlimbyX) {
            apply_rule(row, delta);
        }
        n = static_cast<uint8_t>(n + 1);
        state.repeat_counter = n;
    }
    state.text_drawn = 0;
}

}  // namespace

bool touch_in_rect(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom) {
    const TouchPoint& t = state.touch;
    return left <= t.px && t.px <= right && top <= t.py && t.py <= bottom;
}

bool touch_in(const TouchArea& area) { return touch_in_rect(area.left, area.top, area.right, area.bottom); }

void handle_title(uint32_t keys_down) {
    if (keys_down & platform::KEY_A) {
        reset_flight();
    }
}

void handle_game_over(uint32_t keys_down) {
    if (keys_down & platform::KEY_Y) {
        reset_flight();
    } else if ((keys_down & platform::KEY_TOUCH) && touch_in(restart_area)) {
        reset_flight();
    }
}

void handle_break_touch(uint32_t keys_down) {
    if (state.screen != GameOver && state.screen != Title) {
        return;
    }
    if ((keys_down & platform::KEY_TOUCH) && touch_in(break_area)) {
        state.text_drawn = 0;
        state.screen = SettingsMenu;
    }
}

void handle_settings(uint32_t keys_down) {
    if (keys_down & platform::KEY_A) {
        state.text_drawn = 0;
        state.screen = Title;
    } else if (keys_down & platform::KEY_B) {
        reset_settings();
        state.text_drawn = 0;
        state.screen = Title;
    } else if (keys_down & platform::KEY_X) {
        reset_settings();
        state.text_drawn = 0;
    }

    if (keys_down & platform::KEY_TOUCH) {
        state.repeat_counter = 0;
    }
    uint8_t n = state.repeat_counter;
    edit_column(minus_left, minus_right, -1, n);
    edit_column(plus_left, plus_right, +1, n);
    if (n > 5) {
        state.repeat_counter = 0;
    }

    layout_preview();
}

void layout_preview() {
    const Settings& s = state.settings;
    FlightState& f = state.flight;
    f.glimby_y = static_cast<uint8_t>(s.glimby_size / 2 + 120);
    srand(1337);
    const int32_t range = 200 - s.gap_height - s.floor_height;
    for (int i = 0; i < s.pipe_count && i < pipe_capacity; i++) {
        f.pipes[i].x = static_cast<int16_t>(i * (s.pipe_spacing + s.pipe_width) + 20);
        const int32_t r = rand();
        // A 32-bit sum that wraps: add unsigned, read back signed.
        const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(r) + static_cast<uint32_t>(i * 1337));
        f.pipes[i].gap_top = static_cast<uint8_t>(rem32(sum, range) + 20);
    }
}

}  // namespace game
