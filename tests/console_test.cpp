// The bottom-screen console: its interpreter of the bytes the game prints,
// and the image painted from the grid.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/port.h"
#include "platform/screens.h"
#include "test_support.h"

namespace {

using test_support::Grid;
using test_support::place;

// Drives the console through raw bytes and compares the resulting cells with an expected grid
// built by hand. Bytes go in either directly through the write helper or through standard output,
// which has to be flushed or closed before its text shows in the grid. Cells and cursor are state
// shared by the whole process, so the fixture resets the platform on both sides of each test. The
// painting test goes one step further and checks the pixels made from the cells.
class Console : public ::testing::Test {
protected:
    void SetUp() override { platform::platform_reset(); }
    void TearDown() override { platform::platform_reset(); }
};

void write(const std::string& bytes) { platform::console_write(bytes.data(), bytes.size()); }

// Fills every cell with '#', so a clear that misses a cell shows.
void scribble() {
    // Each row gets its own position escape, so filling the grid relies on neither line feeds nor
    // wrapping after the last column.
    for (int r = 0; r < platform::console_rows; r++) {
        write("\x1b[" + std::to_string(r) + ";0f" + std::string(platform::console_columns, '#'));
    }
}

struct Placed {
    int row, column;
    const char* text;
};

struct Case {
    const char* name;
    bool scribbled_first;
    std::string bytes;
    std::vector<Placed> expected;  // on a blank grid, or on '#' where scribbled
};

TEST_F(Console, InterpretsClearPositionsAndLineFeeds) {
    // Some rows trace an edge: 65535 printed from column 18 ends on column 22 and so replaces the
    // plus sign; abcd from column 38 keeps only ab, in columns 38 and 39; a line feed on row 29
    // moves to row 30, where text is dropped and nothing scrolls.
    const Case cases[] = {
        {"clear, then text from the top-left cell", true, "\x1b[2JAB", {{0, 0, "AB"}}},
        {"clear sends the cursor home", false, "\x1b[5;5fX\x1b[2JY", {{0, 0, "Y"}}},
        {"f takes the row first", false, "\x1b[12;11fPress A to start", {{12, 11, "Press A to start"}}},
        {"H works like f", false, "\x1b[3;4HXY", {{3, 4, "XY"}}},
        {"0;0 is the top-left cell", false, "\x1b[9;9f\x1b[0;0fVer. 1.1", {{0, 0, "Ver. 1.1"}}},
        {"line feed goes to column 0 of the next row",
         false,
         "\x1b[26;0fMessing with these can\ncause crash/freeze.",
         {{26, 0, "Messing with these can"}, {27, 0, "cause crash/freeze."}}},
        {"line feed from the middle of a row", false, "\x1b[4;30fab\ncd", {{4, 30, "ab"}, {5, 0, "cd"}}},
        {"later text overwrites", false, "\x1b[9;22f+\x1b[9;18f65535", {{9, 18, "65535"}}},
        {"last cell of the grid", false, "\x1b[29;39fZ", {{29, 39, "Z"}}},
        {"nothing past the right edge, no wrap", false, "\x1b[7;38fabcd", {{7, 38, "ab"}}},
        {"rows off the grid are dropped", false, "\x1b[30;0fgone\x1b[29;0f\nalso gone", {}},
        {"columns off the grid are dropped", false, "\x1b[5;40fgone", {}},
        {"far-off positions are dropped", false, "\x1b[99999999999;99999999999fgone", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture resets once per test, not per case, so without this the cells and cursor of
        // one case would leak into the next.
        platform::platform_reset();
        Grid expected = test_support::blank_grid();
        if (c.scribbled_first) {
            scribble();
            for (std::string& row : expected) {
                row.assign(row.size(), '#');
            }
        }
        write(c.bytes);
        if (c.scribbled_first) {
            expected = test_support::blank_grid();
        }
        for (const Placed& p : c.expected) {
            place(expected, p.row, p.column, p.text);
        }
        // Comparing whole grids also catches a stray character in a cell that no case lists.
        EXPECT_EQ(test_support::console_grid(), expected) << test_support::show(test_support::console_grid());
    }
}

TEST_F(Console, CellsOffTheGridReadAsBlanks) {
    // With every real cell holding '#', a bad position that lands on some other cell cannot pass
    // for a blank.
    scribble();
    EXPECT_EQ(platform::console_cell(0, 0), '#');
    EXPECT_EQ(platform::console_cell(29, 39), '#');
    for (const auto& [row, column] : {std::pair{-1, 0}, {0, -1}, {30, 0}, {0, 40}, {100000, 100000}}) {
        EXPECT_EQ(platform::console_cell(row, column), ' ') << row << "," << column;
    }
}

TEST_F(Console, EscapesSplitAcrossWritesStillWork) {
    const std::string bytes = "\x1b[2J\x1b[14;10fPress START to exit";
    // One byte per call means the interpreter has to keep a half-read escape, row and column
    // digits included, from one call to the next.
    for (char c : bytes) {
        platform::console_write(&c, 1);
    }
    Grid expected = test_support::blank_grid();
    place(expected, 14, 10, "Press START to exit");
    EXPECT_EQ(test_support::console_grid(), expected);
}

TEST_F(Console, PaintsGreyGlyphsOnBlack) {
    constexpr int width = platform::console_columns * 8;
    // The fill value 7 is neither of the two permitted colours, so a pixel the painter skips fails
    // the check below.
    std::vector<uint8_t> image(width * platform::console_rows * 8 * 3, 7);
    write("\x1b[2J\x1b[3;5fW");
    platform::console_render(image.data());

    int lit_inside = 0;
    for (int y = 0; y < platform::console_rows * 8; y++) {
        for (int x = 0; x < width; x++) {
            const uint8_t* p = &image[(static_cast<size_t>(y) * width + x) * 3];
            // Cells are 8 by 8 pixels: column 5 covers x 40 to 47, and row 3 covers y 24 to 31.
            const bool in_cell = x >= 40 && x <= 47 && y >= 24 && y <= 31;
            const bool lit = p[0] == 192 && p[1] == 192 && p[2] == 192;
            const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            ASSERT_TRUE(lit || black) << "pixel " << x << "," << y;
            if (lit) {
                ASSERT_TRUE(in_cell) << "pixel " << x << "," << y << " lit outside the cell of W";
                lit_inside++;
            }
        }
    }
    EXPECT_GT(lit_inside, 8);
}

// The game's formatted output reaches the console byte for byte, in the
// order it was printed, by the frame's flush, also between the host's own
// writes and across calls that split an escape; and however much is printed
// in one frame, nothing blocks or is lost.
TEST_F(Console, PrintedBytesArriveInOrder) {
    test_support::on_console([] {
        std::printf("\x1b[3;0fAB");
        write("C");
        std::printf("D\x1b[5;");
        std::printf("2fX");
        for (int i = 0; i < 100000; i++) {
            // Since 40 is a multiple of 10, column c receives the digit c % 10 on every lap, which
            // makes the final row predictable. The loop prints 775,000 bytes in all.
            std::printf("\x1b[9;%df%d", i % 40, i % 10);
        }
        platform::flush_screens();
        // Checked inside the callback, so the flush itself must have delivered the text.
        EXPECT_EQ(platform::console_cell(9, 39), '9');
    });
    Grid expected = test_support::blank_grid();
    place(expected, 3, 0, "ABCD");
    place(expected, 5, 2, "X");
    place(expected, 9, 0, "0123456789012345678901234567890123456789");
    EXPECT_EQ(test_support::console_grid(), expected) << test_support::show(test_support::console_grid());
}

// Standard output is the console's from open_console to close_screens, and
// its own file before and after, with nothing of the one in the other.
TEST_F(Console, StandardOutputComesBackAtCloseScreens) {
    test_support::TempDir dir;
    // Empties the stdio buffer first; otherwise text printed earlier would follow the descriptor
    // into the file.
    std::fflush(stdout);
    const int terminal = ::dup(STDOUT_FILENO);
    FILE* const own = std::fopen(dir.file("stdout").c_str(), "w");
    ASSERT_NE(own, nullptr);
    ::dup2(::fileno(own), STDOUT_FILENO);

    // Left unflushed on purpose: it must still reach the file, though the console takes over
    // standard output before the buffer is emptied.
    std::printf("before ");
    platform::open_console();
    std::printf("\x1b[1;1fgame");
    platform::close_screens();
    std::printf("after");
    // Has to come before the descriptor is put back, or the buffered text would go to the
    // terminal.
    std::fflush(stdout);

    ::dup2(terminal, STDOUT_FILENO);
    ::close(terminal);
    std::fclose(own);
    // Checked only once standard output is restored, so that a failure message reaches the
    // terminal and not the file.
    EXPECT_EQ(test_support::read_file(dir.file("stdout")), "before after");
    Grid expected = test_support::blank_grid();
    place(expected, 1, 1, "game");
    EXPECT_EQ(test_support::console_grid(), expected) << test_support::show(test_support::console_grid());
}

}  // namespace
