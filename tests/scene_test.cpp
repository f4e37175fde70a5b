// The top-screen picture, painted into a buffer with guard bytes on both
// sides: what lands where, in which colour, and that nothing lands outside.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/scene.h"
#include "test_support.h"

namespace {

using test_support::crashed;
using test_support::grass;
using test_support::ground;
using test_support::pipe_grey;
using test_support::pixel_offset;
using test_support::Rgb;
using test_support::sky;

// 400 columns of 240 pixels at 3 bytes each.
constexpr size_t picture_bytes = 288000;
// One column takes 720 bytes, so each band spans about 91 columns. A write that misses the picture
// by a few columns lands in a band and not in foreign memory.
constexpr size_t guard_bytes = 64 * 1024;
constexpr uint8_t canary = 0x5a;
// Differs from the canary so that the two regions can't be confused. No colour the scene paints
// may have all three parts equal to this value, or first_unpainted() would report a painted pixel.
constexpr uint8_t unpainted = 0xa5;

// A picture buffer with a canary region before and after it.
class Picture {
public:
    // The whole vector starts as canary, then the middle is overwritten with the unpainted mark,
    // which leaves a band on either side.
    Picture() : bytes_(guard_bytes + picture_bytes + guard_bytes, canary) {
        std::fill(fb(), fb() + picture_bytes, unpainted);
    }
    uint8_t* fb() { return bytes_.data() + guard_bytes; }
    // Columns run from 1 to 400 and rows from 1 to 240, counted from the top. Neither is checked
    // here. The bytes lie in memory as blue, green, red, hence the reversed indices.
    Rgb at(int column, int row) const {
        const uint8_t* p = bytes_.data() + guard_bytes + pixel_offset(column, row);
        return {p[2], p[1], p[0]};
    }
    // One index walks both bands at once: i in the front band, and the same distance past the end
    // of the picture in the rear one.
    bool guards_intact() const {
        for (size_t i = 0; i < guard_bytes; i++) {
            if (bytes_[i] != canary || bytes_[guard_bytes + picture_bytes + i] != canary) {
                return false;
            }
        }
        return true;
    }
    // The first pixel no step painted, or an empty string.
    std::string first_unpainted() const {
        for (int c = 1; c <= 400; c++) {
            for (int r = 1; r <= 240; r++) {
                if (at(c, r) == Rgb{unpainted, unpainted, unpainted}) {
                    return std::to_string(c) + "," + std::to_string(r);
                }
            }
        }
        return "";
    }

private:
    std::vector<uint8_t> bytes_;
};

std::string text(Rgb c) { return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue); }

// The scene is painted from the global game::state, so each test starts from a known flight and
// clears the state afterwards. Tests that loop over cases call start_of_flight() again for each
// case, because the previous one changed that global.
class Scene : public ::testing::Test {
protected:
    void SetUp() override { start_of_flight(); }
    void TearDown() override { game::state = {}; }

    // The defaults and the start of a flight: pipes from 401, glimby at 120.
    static void start_of_flight() {
        // Clearing everything first also resets the screen, so a test that needs a particular
        // screen has to set it after this call.
        game::state = {};
        game::reset_settings();
        game::reset_flight();
    }
    // Paints the current game::state into a fresh buffer. Each call also checks the guard bands
    // and that the whole picture was covered, so callers need to compare colours only. The checks
    // are EXPECT and not ASSERT because a fatal assertion can't be used in a function that returns
    // a value.
    Picture paint() {
        Picture p;
        game::paint_scene(p.fb());
        EXPECT_TRUE(p.guards_intact()) << "bytes written outside the picture";
        EXPECT_EQ(p.first_unpainted(), "") << "pixel left unpainted";
        return p;
    }
};

TEST_F(Scene, PixelOffsetsAndByteOrder) {
    struct Case {
        uint16_t column;
        uint8_t row;
        long offset;  // -1: outside the picture, nothing written
    };
    // Pixels are stored column by column, each column from row 240 up to row 1. The offset is
    // ((column - 1) * 240 + 240 - row) * 3: for 400,1 that is (95760 + 239) * 3 = 287997.
    const Case cases[] = {
        {1, 240, 0},  {1, 1, 717},    {400, 1, 287997}, {400, 240, 287280}, {2, 240, 720},
        {0, 100, -1}, {401, 100, -1}, {1, 0, -1},       {1, 241, -1},       {65535, 255, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pixel " << c.column << "," << int(c.row));
        Picture p;
        // Three different values, so that a swapped byte order shows.
        game::put_pixel(p.fb(), c.column, c.row, 1, 2, 3);
        EXPECT_TRUE(p.guards_intact());
        const uint8_t* fb = p.fb();
        // Scans the whole picture, not just the target pixel, so a stray write elsewhere in it
        // fails too.
        for (size_t i = 0; i < picture_bytes; i++) {
            const long at = static_cast<long>(i);
            uint8_t expected = unpainted;
            // The test for a negative offset is needed: with -1 the range alone would match bytes
            // 0 and 1 and expect them painted.
            if (c.offset >= 0 && at >= c.offset && at < c.offset + 3) {
                expected = static_cast<uint8_t>(3 - (at - c.offset));  // blue, green, red
            }
            ASSERT_EQ(fb[i], expected) << "byte " << i;
        }
    }
}

// The background for grass row g and stripes starting at the given columns
// in rows g + 1 to g + 4, one every 8 columns.
Rgb background(int column, int row, int g, const int (&first_stripe)[4]) {
    if (row < g) {
        return sky;
    }
    if (row == g) {
        return grass;
    }
    // The returns above leave only rows below g, and the row limit is tested first, so the index
    // stays within 0 to 3. The remainder is taken on both sides because a first stripe of 8 stands
    // for columns 8, 16 and so on, whose remainder is 0.
    if (row <= g + 4 && column % 8 == first_stripe[row - g - 1] % 8) {
        return grass;
    }
    return ground;
}

// Compares all 96000 pixels but describes only the first five wrong ones. The counter goes up on
// each mismatch, since && reaches it only then, and the last check reports the total.
void expect_picture(const Picture& p, const std::function<Rgb(int, int)>& expected) {
    int wrong = 0;
    for (int c = 1; c <= 400; c++) {
        for (int r = 1; r <= 240; r++) {
            if (!(p.at(c, r) == expected(c, r)) && wrong++ < 5) {
                ADD_FAILURE() << "pixel " << c << "," << r << " is " << text(p.at(c, r)) << ", want "
                              << text(expected(c, r));
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Scene, TitleShowsOnlyTheBackground) {
    struct Case {
        const char* name;
        int16_t x0;
        uint8_t floor_height;
        int grass_row;
        int first_stripe[4];
    };
    // The grass row is 240 minus the floor height: 240 - 15 = 225. The stripes move with the first
    // pipe: from 401 to -3 is 404 columns, or 50 * 8 + 4, so the stripe at column 8 moves left to
    // column 4.
    const Case cases[] = {
        {"defaults, first pipe at 401", 401, 15, 225, {8, 7, 6, 5}},
        {"first pipe at -3", -3, 15, 225, {4, 3, 2, 1}},
        {"lowest floor", 401, 5, 235, {8, 7, 6, 5}},
        {"highest floor", 401, 237, 3, {8, 7, 6, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_of_flight();
        game::state.screen = game::Title;
        game::state.settings.floor_height = c.floor_height;
        // The title hides this pipe, but its position still places the stripes.
        game::state.flight.pipes[0].x = c.x0;
        // Pipes that would be on screen, and a glimby: the title shows neither.
        for (int i = 1; i < 6; i++) {
            game::state.flight.pipes[i] = {static_cast<int16_t>(60 * i), 50};
        }
        const Picture p = paint();
        expect_picture(p, [&](int col, int row) { return background(col, row, c.grass_row, c.first_stripe); });
    }
    // The default title picture as a whole.
    start_of_flight();
    game::state.screen = game::Title;
    Picture p;
    game::paint_scene(p.fb());
    // std::equal reads picture_bytes bytes from the reference as well, so that must not be
    // shorter.
    EXPECT_TRUE(std::equal(p.fb(), p.fb() + picture_bytes, test_support::default_title_picture().begin()));
}

TEST_F(Scene, StartOfFlightPicture) {
    // Only the glimby on the background: columns 75 to 88, rows 120 to 133,
    // in the colour of velocity 16.
    const Picture p = paint();
    // The pipes start at 401, just past the right edge, so none shows up here.
    expect_picture(p, [](int c, int r) {
        if (c >= 75 && c <= 88 && r >= 120 && r <= 133) {
            return Rgb{176, 224, 224};
        }
        return test_support::default_title_pixel(c, r);
    });
}

TEST_F(Scene, PipeColumnsAreClippedToThePicture) {
    struct Case {
        int16_t x;
        uint8_t width;
        int first, last;  // pipe columns in row 10; first 0 for none
    };
    // Both edges are inclusive: x 100 with width 35 covers 100 to 135, which is 36 columns. A
    // right edge beyond 400 is cut, as in 200 + 255 = 455. A pipe wholly to the left is expected
    // to leave column 1 painted: -40 + 35 = -5 still gives 1 to 1.
    const Case cases[] = {
        {401, 35, 0, 0},     {32767, 35, 0, 0},   {400, 35, 400, 400}, {366, 35, 366, 400},
        {364, 35, 364, 399}, {100, 35, 100, 135}, {1, 35, 1, 36},      {0, 35, 1, 35},
        {-10, 35, 1, 25},    {-34, 35, 1, 1},     {-35, 35, 1, 1},     {-40, 35, 1, 1},
        {-32768, 35, 1, 1},  {400, 0, 400, 400},  {-1, 0, 1, 1},       {200, 255, 200, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "x " << c.x << " width " << int(c.width));
        start_of_flight();
        game::state.settings.pipe_width = c.width;
        game::state.flight.pipes[0] = {c.x, 50};
        const Picture p = paint();
        for (int col = 1; col <= 400; col++) {
            const bool in_pipe = c.first != 0 && col >= c.first && col <= c.last;
            // Row 10 lies in the upper part, which reaches down to row 50, and above the grass, so
            // anything outside the pipe is sky.
            ASSERT_EQ(p.at(col, 10), in_pipe ? pipe_grey : sky) << "column " << col;
        }
    }
}

TEST_F(Scene, PipeRowsAndTheWrappedLowerPart) {
    struct Case {
        const char* name;
        uint8_t gap_top, gap_height;
        std::vector<std::pair<int, int>> pipe_rows;  // in column 210
    };
    // The lower part starts at gap top plus gap height, kept to 8 bits, and ends at row 224, just
    // above the grass: 50 + 70 = 120, while 150 + 100 = 250 is already past the end. The upper
    // part has no such stop: a gap top of 250 covers the ground down to row 240.
    const std::vector<Case> cases = {
        {"defaults", 50, 70, {{1, 50}, {120, 224}}},
        {"no upper part", 0, 70, {{70, 224}}},
        {"lower part below the grass line: none", 150, 100, {{1, 150}}},
        // (30 + 240) mod 256 = 14: the lower part covers the gap and overlaps
        // the upper part
        {"lower part wraps to row 14", 30, 240, {{1, 224}}},
        {"lower part from row 0", 16, 240, {{1, 224}}},
        {"upper part past the bottom", 250, 70, {{1, 240}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_of_flight();
        game::state.settings.gap_height = c.gap_height;
        // Pipe 1, not pipe 0: moving pipe 0 would shift the stripes, and the rows outside the pipe
        // are compared with the default background. Column 210 lies within its columns 200 to 235.
        game::state.flight.pipes[1] = {200, c.gap_top};
        const Picture p = paint();
        for (int row = 1; row <= 240; row++) {
            bool in_pipe = false;
            for (const auto& [first, last] : c.pipe_rows) {
                in_pipe = in_pipe || (row >= first && row <= last);
            }
            ASSERT_EQ(p.at(210, row), in_pipe ? pipe_grey : test_support::default_title_pixel(210, row))
                << "row " << row;
        }
    }
}

TEST_F(Scene, GlimbyColourFollowsVelocity) {
    struct Case {
        int16_t velocity;
        Rgb colour;
    };
    // Red is 200 minus one and a half times the velocity, green and blue are 200 plus it, with
    // fractions dropped: 17 gives 174.5 and 225.5, so 174 and 225. Sums above 255 wrap: -38 gives
    // red 257, stored as 1, and 134 gives green 401, stored as 145. Red at 134 would be -1 and is
    // expected as 0.
    const Case cases[] = {
        {0, {200, 200, 200}},  {16, {176, 224, 224}},  {17, {174, 225, 225}},
        {12, {182, 218, 218}}, {-17, {225, 174, 174}}, {-37, {255, 144, 144}},
        {-38, {1, 143, 143}},  {-100, {94, 50, 50}},   {134, {0, 145, 145}},
    };
    for (game::ScreenState screen : {game::Playing, game::SettingsMenu, game::GameOver}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "screen " << int(screen) << " velocity " << c.velocity);
            start_of_flight();
            game::state.screen = screen;
            game::state.flight.velocity = c.velocity;
            const Picture p = paint();
            // After a crash the colour is the same for each velocity.
            const Rgb expected = screen == game::GameOver ? crashed : c.colour;
            // Two opposite corners of the glimby, then the column just past its right edge.
            EXPECT_EQ(p.at(75, 120), expected) << text(p.at(75, 120));
            EXPECT_EQ(p.at(88, 133), expected) << text(p.at(88, 133));
            EXPECT_EQ(p.at(89, 133), sky);
        }
    }
}

struct Probe {
    int column, row;
    Rgb colour;
};

TEST_F(Scene, ExtremeSettingsStayInsideThePicture) {
    const Rgb glimby{176, 224, 224};  // velocity 16
    struct Case {
        const char* name;
        std::function<void()> set_up;
        std::vector<Probe> probes;
    };
    // The glimby's top row is 240 minus its height, and the bottom row adds its size, both kept to
    // 8 bits. From row 120 with size 255 the sum 375 becomes 119, above the top, so nothing is
    // painted. Height 246 gives -6, which becomes 250, and 250 + 13 becomes 7, again nothing.
    const std::vector<Case> cases = {
        {"glimby at column 400, size 255, top row 0",
         [] {
             game::state.settings.glimby_x = 400;
             game::state.settings.glimby_size = 255;
             game::state.flight.glimby_y = 240;
         },
         {{400, 1, glimby}, {400, 240, glimby}, {399, 1, sky}}},
        {"size 255 from row 120 ends at row 119: nothing",
         [] {
             game::state.settings.glimby_x = 400;
             game::state.settings.glimby_size = 255;
         },
         {{400, 120, sky}, {400, 1, sky}}},
        {"preview glimby of size 240",
         [] {
             // The top row is 240 - 240 = 0 and the bottom row 240, so rows 1 to 240 are filled.
             // Columns run from 75 to 75 + 240 = 315, both included.
             game::state.screen = game::SettingsMenu;
             game::state.settings.glimby_size = 240;
             game::state.flight.glimby_y = 240;  // 240 / 2 + 120
         },
         {{75, 1, glimby}, {315, 240, glimby}, {316, 1, sky}, {74, 1, sky}}},
        {"preview glimby of size 241",
         [] {
             game::state.screen = game::SettingsMenu;
             game::state.settings.glimby_size = 241;
             game::state.flight.glimby_y = 240;  // 241 / 2 + 120
         },
         {{75, 1, glimby}, {316, 240, glimby}, {317, 1, sky}}},
        {"glimby at height 0: only row 240",
         [] { game::state.flight.glimby_y = 0; },
         {{75, 240, glimby}, {88, 240, glimby}, {75, 239, ground}}},
        {"glimby from row 250 to row 7: nothing",
         [] { game::state.flight.glimby_y = 246; },
         {{75, 1, sky}, {75, 7, sky}}},
        {"glimby at column 0",
         [] { game::state.settings.glimby_x = 0; },
         {{1, 120, glimby}, {13, 133, glimby}, {14, 120, sky}}},
        {"upper part past the bottom row",
         [] {
             game::state.flight.pipes[1] = {200, 250};
         },
         {{200, 240, pipe_grey}, {235, 1, pipe_grey}, {236, 240, ground}}},
        {"lower part from row 0",
         [] {
             game::state.settings.gap_height = 240;
             game::state.flight.pipes[1] = {200, 16};
         },
         {{200, 1, pipe_grey}, {200, 224, pipe_grey}, {200, 225, grass}}},
        {"lowest floor",
         [] {
             // The grass is in row 240 - 5 = 235, the stripes in rows 236 to 239, which leaves row
             // 240 plain ground. The lower pipe part now reaches down to row 234.
             game::state.settings.floor_height = 5;
             game::state.flight.pipes[1] = {200, 50};
         },
         {{10, 234, sky},
          {10, 235, grass},
          {8, 236, grass},
          {5, 239, grass},
          {10, 240, ground},
          {210, 234, pipe_grey},
          {210, 235, grass}}},
        {"highest floor",
         [] {
             // The grass rises to row 3, and the upper pipe part is painted over it and the ground
             // down to row 50. The lower part would start at row 120, below its end at row 2, so
             // row 51 shows ground.
             game::state.settings.floor_height = 237;
             game::state.flight.pipes[1] = {200, 50};
         },
         {{10, 2, sky},
          {10, 3, grass},
          {8, 4, grass},
          {9, 4, ground},
          {210, 3, pipe_grey},
          {210, 50, pipe_grey},
          {210, 51, ground}}},
        {"floor 0, off the editor's range",
         [] { game::state.settings.floor_height = 0; },
         {{10, 239, sky}, {10, 240, grass}}},
        {"floor 240, off the editor's range",
         [] { game::state.settings.floor_height = 240; },
         {{10, 1, ground}, {8, 1, grass}}},
        {"floor 255, off the editor's range", [] { game::state.settings.floor_height = 255; }, {{10, 240, sky}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_of_flight();
        // Has to follow start_of_flight(), which would otherwise undo the case's settings.
        c.set_up();
        const Picture p = paint();
        for (const Probe& probe : c.probes) {
            EXPECT_EQ(p.at(probe.column, probe.row), probe.colour)
                << "pixel " << probe.column << "," << probe.row << " is " << text(p.at(probe.column, probe.row));
        }
    }
}

}  // namespace
