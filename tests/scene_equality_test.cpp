// The fast renderer against the pixel-by-pixel reference painter: for
// thousands of random states, on every screen and at settings far past what
// the editor allows, both leave the same 288000 bytes and neither touches a
// byte outside the buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/menus.h"
#include "game/scene.h"
#include "tests/reference_painter.h"

namespace {
const char* const screen_names[] = {"Playing", "GameOver", "Title", "SettingsMenu"};
}  // namespace

namespace game {
// Test names and messages show the screen by name, not as a raw byte.
void PrintTo(ScreenState screen, std::ostream* out) { *out << screen_names[screen]; }
}  // namespace game

namespace {

constexpr size_t picture_bytes = 288000;
constexpr size_t guard_bytes = 4096;
constexpr uint8_t guard_value = 0xa5;

// What a back buffer holds before painting: an older frame, here noise.
std::vector<uint8_t> leftovers() {
    std::vector<uint8_t> bytes(picture_bytes);
    std::mt19937 random(99);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(random());
    }
    return bytes;
}

// A picture buffer between two guard bands.
class GuardedBuffer {
public:
    GuardedBuffer() : bytes_(picture_bytes + 2 * guard_bytes, guard_value) {}
    uint8_t* picture() { return bytes_.data() + guard_bytes; }
    void fill_with(const std::vector<uint8_t>& picture_bytes_before) {
        std::memcpy(picture(), picture_bytes_before.data(), picture_bytes);
    }

    bool guards_intact() const {
        for (size_t i = 0; i < guard_bytes; i++) {
            if (bytes_[i] != guard_value || bytes_[guard_bytes + picture_bytes + i] != guard_value) {
                return false;
            }
        }
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
};

// Where two pictures first differ, as column and row, or "" when they match.
std::string first_difference(const uint8_t* expected, const uint8_t* actual) {
    if (std::memcmp(expected, actual, picture_bytes) == 0) {
        return "";
    }
    for (size_t i = 0;; i++) {
        if (expected[i] != actual[i]) {
            const size_t pixel = i / 3;
            return "column " + std::to_string(pixel / 240 + 1) + ", row " + std::to_string(240 - pixel % 240) +
                   ", byte " + std::to_string(i % 3) + ": expected " + std::to_string(expected[i]) + ", got " +
                   std::to_string(actual[i]);
        }
    }
}

// Random values that often land on the edges where the arithmetic wraps or
// the clipping starts.
class StateMaker {
public:
    explicit StateMaker(uint32_t seed) : random_(seed) {}

    int any(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    int pick(std::initializer_list<int> edges, int low, int high) {
        if (any(0, 2) == 0) {
            return edges.begin()[any(0, static_cast<int>(edges.size()) - 1)];
        }
        return any(low, high);
    }

    void make(game::ScreenState screen) {
        game::GameState& st = game::state;
        st = game::GameState{};
        game::Settings& s = st.settings;
        s.glimby_size = static_cast<uint8_t>(pick({0, 1, 13, 239, 240, 241, 255}, 0, 255));
        s.pipe_width = static_cast<uint8_t>(pick({0, 1, 35, 254, 255}, 0, 255));
        s.pipe_spacing = static_cast<uint16_t>(pick({0, 65, 65535}, 0, 65535));
        s.gap_height = static_cast<uint8_t>(pick({0, 1, 70, 225, 240, 255}, 0, 255));
        s.floor_height = static_cast<uint8_t>(pick({0, 5, 15, 236, 237, 239, 240, 241, 252, 255}, 0, 255));
        s.glimby_x = static_cast<uint16_t>(pick({0, 1, 75, 399, 400, 401, 65280, 65535}, 0, any(0, 1) ? 420 : 65535));
        s.pipe_count = static_cast<uint8_t>(any(0, 3) == 0 ? any(0, game::pipe_capacity) : game::pipe_capacity);
        st.screen = screen;
        st.flight.glimby_y = static_cast<uint8_t>(pick({0, 1, 120, 239, 240, 255}, 0, 255));
        st.flight.velocity = static_cast<int16_t>(
            pick({-32768, -38, -37, 0, 134, 32767}, any(0, 1) ? -200 : -32768, any(0, 1) ? 200 : 32767));
        for (game::Pipe& p : st.flight.pipes) {
            p.x = static_cast<int16_t>(pick({-32768, -256, -40, -35, 0, 1, 400, 401, 32767}, any(0, 3) ? -300 : -32768,
                                            any(0, 3) ? 450 : 32767));
            p.gap_top = static_cast<uint8_t>(pick({0, 1, 20, 134, 240, 241, 255}, 0, 255));
        }
        // The settings page shows the preview that the editor lays out.
        if (screen == game::SettingsMenu && any(0, 1) == 0) {
            game::layout_preview();
        }
    }

private:
    std::mt19937 random_;
};

class SceneEquality : public testing::TestWithParam<game::ScreenState> {};

TEST_P(SceneEquality, RandomStatesPaintLikeTheReference) {
    const game::ScreenState screen = GetParam();
    StateMaker maker(1000 + screen);
    const std::vector<uint8_t> before = leftovers();
    GuardedBuffer fast, slow;
    for (int trial = 0; trial < 1000; trial++) {
        maker.make(screen);
        fast.fill_with(before);
        slow.fill_with(before);
        game::paint_scene(fast.picture());
        reference::paint_scene(slow.picture(), game::state);
        const game::Settings& s = game::state.settings;
        const std::string where = first_difference(slow.picture(), fast.picture());
        ASSERT_EQ(where, "") << "trial " << trial << ": glimby_size " << +s.glimby_size << ", pipe_width "
                             << +s.pipe_width << ", gap_height " << +s.gap_height << ", floor_height "
                             << +s.floor_height << ", glimby_x " << s.glimby_x << ", glimby_y "
                             << +game::state.flight.glimby_y << ", pipe 0 at " << game::state.flight.pipes[0].x;
        ASSERT_TRUE(fast.guards_intact()) << "trial " << trial;
        ASSERT_TRUE(slow.guards_intact()) << "trial " << trial;
    }
}

std::string screen_name(const testing::TestParamInfo<game::ScreenState>& info) { return screen_names[info.param]; }

INSTANTIATE_TEST_SUITE_P(EveryScreen, SceneEquality,
                         testing::Values(game::Playing, game::GameOver, game::Title, game::SettingsMenu), screen_name);

// The primitive on its own, with rectangles anywhere in its argument ranges:
// inside, across and wholly outside the picture, and empty ones.
TEST(FillRectEquality, RandomRectanglesPaintLikeOnePixelAtATime) {
    StateMaker maker(7);
    GuardedBuffer fast, slow;
    for (int trial = 0; trial < 3000; trial++) {
        const auto first_column = static_cast<uint16_t>(maker.pick({0, 1, 399, 400, 401}, 0, 420));
        const auto last_column = static_cast<uint16_t>(maker.pick({0, 1, 399, 400, 401}, 0, 420));
        const auto first_row = static_cast<uint8_t>(maker.pick({0, 1, 239, 240, 241, 255}, 0, 255));
        const auto last_row = static_cast<uint8_t>(maker.pick({0, 1, 239, 240, 241, 255}, 0, 255));
        const auto red = static_cast<uint8_t>(maker.any(0, 255));
        const auto green = static_cast<uint8_t>(maker.any(0, 255));
        const auto blue = static_cast<uint8_t>(maker.any(0, 255));
        game::fill_rect(fast.picture(), first_column, first_row, last_column, last_row, red, green, blue);
        reference::fill_rect(slow.picture(), first_column, first_row, last_column, last_row, red, green, blue);
        ASSERT_EQ(first_difference(slow.picture(), fast.picture()), "")
            << "trial " << trial << ": columns " << first_column << ".." << last_column << ", rows " << +first_row
            << ".." << +last_row;
    }
    EXPECT_TRUE(fast.guards_intact());
    EXPECT_TRUE(slow.guards_intact());
}

}  // namespace
