// Replay files: the line parser, the reader's frames and clocks, and how the
// program refuses a bad file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "host/common/input/handheld_keys.h"
#include "host/common/replay/replay.h"
#include "test_support.h"

namespace {

using namespace host;
using namespace platform;
using test_support::TempDir;

// One input line and what parsing it must give. A frames value of 0 marks a line that is accepted
// but adds no frame, such as a blank or a comment.
struct Valid {
    std::string line;
    uint32_t keys;
    bool touched;
    uint16_t px, py;
    bool has_clock;
    uint64_t clock;
    uint64_t frames;
};

TEST(ReplayLine, ParsesValidLines) {
    const Valid cases[] = {
        {"A", KEY_A, false, 0, 0, false, 0, 1},
        {"a b", KEY_A | KEY_B, false, 0, 0, false, 0, 1},
        {"Start select", KEY_START | KEY_SELECT, false, 0, 0, false, 0, 1},
        {"X Y L R ZL ZR", KEY_X | KEY_Y | KEY_L | KEY_R | KEY_ZL | KEY_ZR, false, 0, 0, false, 0, 1},
        {"DUP DDOWN DLEFT DRIGHT", KEY_DUP | KEY_DDOWN | KEY_DLEFT | KEY_DRIGHT, false, 0, 0, false, 0, 1},
        {"cpad_up CSTICK_UP", KEY_CPAD_UP | KEY_CSTICK_UP, false, 0, 0, false, 0, 1},
        {"touch=0,0", 0, true, 0, 0, false, 0, 1},
        {"TOUCH=319,239", 0, true, 319, 239, false, 0, 1},
        {"A touch=160,120 clock=5 *3", KEY_A, true, 160, 120, true, 5, 3},
        {"clock=18446744073709551615", 0, false, 0, 0, true, 18446744073709551615ull, 1},
        {"-", 0, false, 0, 0, false, 0, 1},
        {"- *19", 0, false, 0, 0, false, 0, 19},
        {"- clock=1000", 0, false, 0, 0, true, 1000, 1},
        {"*1", 0, false, 0, 0, false, 0, 1},
        {"\tA\t\tB  ", KEY_A | KEY_B, false, 0, 0, false, 0, 1},
        {"A\r", KEY_A, false, 0, 0, false, 0, 1},
        {"A # flap", KEY_A, false, 0, 0, false, 0, 1},
        {"A#flap", KEY_A, false, 0, 0, false, 0, 1},
        // lines that hold no frame
        {"", 0, false, 0, 0, false, 0, 0},
        {"   ", 0, false, 0, 0, false, 0, 0},
        {"\r", 0, false, 0, 0, false, 0, 0},
        {"# START", 0, false, 0, 0, false, 0, 0},
    };
    for (const Valid& c : cases) {
        SCOPED_TRACE("'" + c.line + "'");
        ReplayLine parsed{};
        host::Error error;
        ASSERT_TRUE(parse_replay_line(c.line, &parsed, &error)) << error.message;
        EXPECT_EQ(parsed.held.keys, c.keys);
        EXPECT_EQ(parsed.held.touched, c.touched);
        EXPECT_EQ(parsed.held.px, c.px);
        EXPECT_EQ(parsed.held.py, c.py);
        EXPECT_EQ(parsed.has_clock, c.has_clock);
        if (c.has_clock) {
            EXPECT_EQ(parsed.clock, c.clock);
        }
        EXPECT_EQ(parsed.frames, c.frames);
    }
}

struct Invalid {
    // Holds its own length, so the case with a zero byte in the middle reaches the parser with all
    // 3 bytes; a plain C string would end after the A.
    std::string line;
    const char* says;  // part of the message
};

TEST(ReplayLine, RefusesBadLines) {
    const Invalid cases[] = {
        {"HOME", "unknown token 'HOME'"},
        {"A AB", "unknown token 'AB'"},
        {"touch", "unknown token"},
        {"clock=", "unknown token"},
        {"touch=320,0", "bad touch point"},
        {"touch=0,240", "bad touch point"},
        {"touch=-1,5", "bad touch point"},
        {"touch=5", "bad touch point"},
        {"touch=5,", "bad touch point"},
        {"touch=1,2,3", "bad touch point"},
        {"touch=99999999999999999999999,1", "bad touch point"},
        {"clock=12a", "bad clock"},
        {"clock=-1", "bad clock"},
        {"clock=18446744073709551616", "bad clock"},
        {"*0", "bad repeat count"},
        {"*", "bad repeat count"},
        {"*-2", "bad repeat count"},
        {"*x", "bad repeat count"},
        {"A a", "given twice"},
        {"touch=1,1 touch=2,2", "given twice"},
        {"clock=1 clock=2", "given twice"},
        {"*2 *3", "given twice"},
        {"- -", "given twice"},
        {"- A", "'-'"},
        {"- touch=1,1", "'-'"},
        {std::string("A\0B", 3), "binary"},
    };
    for (const Invalid& c : cases) {
        SCOPED_TRACE("'" + c.line + "'");
        ReplayLine parsed{};
        host::Error error;
        EXPECT_FALSE(parse_replay_line(c.line, &parsed, &error));
        EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
    }
}

// The recorder writes keys in one fixed order, so that recordings of the
// same input are the same bytes; stick directions the game never reads are
// left out.
TEST(ReplayLine, FormatsKeysInTheRecordingsOrder) {
    ReplayLine line{};
    // With all bits set, the output shows both the order of the names and which keys are left out.
    // A count of 1 is not written as *1.
    line.held.keys = ~0u;
    line.frames = 1;
    EXPECT_EQ(format_replay_line(line), "A B X Y L R ZL ZR START SELECT DUP DDOWN DLEFT DRIGHT CPAD_UP CSTICK_UP\n");
    // Of these three keys just DRIGHT may appear in the text. The bits are given in another order
    // than the recording's, and the touch point, clock and count follow the keys.
    line.held.keys = KEY_CPAD_DOWN | KEY_CSTICK_LEFT | KEY_DRIGHT;
    line.held.touched = true;
    line.held.px = 319;
    line.held.py = 7;
    line.has_clock = true;
    line.clock = 18446744073709551615ull;
    line.frames = 3;
    EXPECT_EQ(format_replay_line(line), "DRIGHT touch=319,7 clock=18446744073709551615 *3\n");
    // The touch bit is not a replayable key either: a touch is written as touch=X,Y, from the
    // touched flag and the point.
    EXPECT_EQ(replayable_keys() & (KEY_CPAD_DOWN | KEY_CSTICK_LEFT | KEY_TOUCH), 0u);
}

TEST(ReplayReader, ExpandsRepeatsAndCountsTheClock) {
    TempDir dir;
    const std::string path = dir.file("run.replay");
    test_support::write_file(path, "# comment\r\nA\r\n\r\n- *2\ntouch=3,4 clock=90000\nB");
    ReplayReader reader;
    host::Error error;
    ASSERT_TRUE(reader.open(path, &error)) << error.message;

    struct Expected {
        uint32_t keys;
        bool touched;
        uint64_t clock;  // frame k without clock= reads k * 1000 / 60
    };
    const Expected frames[] = {
        {KEY_A, false, 0}, {0, false, 16}, {0, false, 33}, {0, true, 90000}, {KEY_B, false, 66},
    };
    for (const Expected& e : frames) {
        ASSERT_FALSE(reader.exhausted());
        HeldInput held{};
        uint64_t clock = 1;
        ASSERT_TRUE(reader.next(&held, &clock));
        EXPECT_EQ(held.keys, e.keys);
        EXPECT_EQ(held.touched, e.touched);
        EXPECT_EQ(clock, e.clock);
    }
    EXPECT_TRUE(reader.exhausted());
    HeldInput held{};
    uint64_t clock = 0;
    EXPECT_FALSE(reader.next(&held, &clock));
}

struct BadFile {
    const char* name;
    std::string content;
    int line;  // of the message FILE:LINE:
};

const std::vector<BadFile>& bad_files() {
    static const std::vector<BadFile> files = {
        {"unknown token after comments and blanks", "# c\n\nA\n- *3\nJUMP\n", 5},
        {"bad number", "A\nclock=1x\n", 2},
        {"touch off screen", "touch=10,10\ntouch=400,10\n", 2},
        {"repeat of zero", "*0\n", 1},
        {"error.message on a last line without line feed", "A\r\nB\r\nA A", 3},
        {"line too long", "A\n" + std::string(5000, ' ') + "A\n", 2},
    };
    return files;
}

TEST(ReplayReader, NamesFileAndLineOfAnError) {
    for (const BadFile& f : bad_files()) {
        SCOPED_TRACE(f.name);
        TempDir dir;
        const std::string path = dir.file("bad.replay");
        test_support::write_file(path, f.content);
        ReplayReader reader;
        host::Error error;
        EXPECT_FALSE(reader.open(path, &error));
        EXPECT_EQ(error.message.rfind(path + ":" + std::to_string(f.line) + ": ", 0), 0u) << error.message;
    }
}

TEST(ReplayReader, ProgramExitsWithStatus2BeforeAnyFrame) {
    for (const BadFile& f : bad_files()) {
        SCOPED_TRACE(f.name);
        TempDir dir;
        const std::string path = dir.file("bad.replay");
        const std::string log = dir.file("frames.log");
        test_support::write_file(path, f.content);
        const test_support::RunResult run =
            test_support::run_binary({"--headless", "--replay", path, "--frame-log", log, "--sd", dir.path()}, dir);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.error_output.find(path + ":" + std::to_string(f.line) + ": "), std::string::npos)
            << run.error_output;
        // An empty log shows that no frame ran, although several of these files begin with lines
        // that are valid.
        EXPECT_TRUE(test_support::read_file(log).empty());
    }
}

// A replay written by hand with comments that start with "#!" plays as the
// same replay without them; only "#! highscore=N" ahead of the frames
// changes what the pages show (the title's highscore).
TEST(ReplayReader, ProgramPlaysCommentsThatStartWithBangAsComments) {
    TempDir dir;
    const std::string frames = "A\n- *40\nA\n- *40\n";
    const struct {
        const char* name;
        std::string text;
    } replays[] = {
        {"plain", "- *3\n" + frames},
        {"commented",
         "#!/usr/bin/env glimby-pixel --replay\n#! made by hand, 2 flaps\n#! highscore=many\n- *3\n"
         "#! highscore=9\n" +
             frames + "#! the end\n"},
        {"begun at 9", "#! highscore=9\n- *3\n" + frames},
    };
    std::vector<std::string> logs;
    for (const auto& replay : replays) {
        SCOPED_TRACE(replay.name);
        const std::string path = dir.file(std::string(replay.name) + ".replay");
        const std::string log = dir.file(std::string(replay.name) + ".log");
        const std::string card = dir.file(std::string(replay.name) + "-card");
        ASSERT_EQ(::mkdir(card.c_str(), 0700), 0);
        test_support::write_file(path, replay.text);
        const test_support::RunResult run =
            test_support::run_binary({"--headless", "--replay", path, "--frame-log", log, "--sd", card}, dir);
        EXPECT_EQ(run.status, 0) << run.error_output;
        EXPECT_EQ(run.error_output, "");
        logs.push_back(test_support::read_file(log));
    }
    ASSERT_FALSE(logs[0].empty());
    EXPECT_EQ(logs[1], logs[0]) << "the #! comments change nothing";
    EXPECT_NE(logs[2], logs[0]) << "the highscore line at the start shows on the title";
}

// The highscore the recorded session began with: the first well-formed
// "#! highscore=N" before the first frame, blanks as in any line. Every
// other line that starts with "#!" is a comment, as "#" makes any line: a
// replay written by hand or by another tool plays whatever it says there.
TEST(ReplayReader, ReadsTheHighscoreTheSessionBeganWith) {
    const struct {
        std::string text;
        std::optional<uint16_t> highscore;
        uint64_t frames;
    } cases[] = {
        {"#! highscore=5\nA\n", 5, 1},
        {"# recording\n\n#!\thighscore=65535 \r\n- *3\n", 65535, 3},
        {"#!highscore=0\n", 0, 0},
        {"# #! highscore=5\nA\n", std::nullopt, 1},
        {"A # ! highscore=5\n", std::nullopt, 1},
        {"#! score=3\nA\n", std::nullopt, 1},
        {"#!/usr/bin/env glimby-pixel\n#! highscore=7\nA\n", 7, 1},
        {"#! highscore=65536\nA\n", std::nullopt, 1},
        {"# made by hand\n#! highscore=-1\n", std::nullopt, 0},
        {"#! highscore=\n#! highscore=2x\n#!highscore 4\n- *2\n", std::nullopt, 2},
        {"#! highscore=1\n#! highscore=2\nA\n", 1, 1},
        {"A\n#! highscore=1\nB\n", std::nullopt, 2},
        {"#! highscore=3 # the card of the first run\nA\n", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ReplayReader reader;
        host::Error error;
        ASSERT_TRUE(reader.open_text("run", c.text, &error)) << error.message;
        EXPECT_EQ(reader.start_highscore(), c.highscore);
        HeldInput held{};
        uint64_t clock = 0, frames = 0;
        while (reader.next(&held, &clock)) frames++;
        EXPECT_EQ(frames, c.frames);
        EXPECT_FALSE(reader.changed());
    }
    EXPECT_EQ(format_highscore_line(1234), "#! highscore=1234\n");
}

TEST(ReplayReader, MissingFileIsAnError) {
    TempDir dir;
    const test_support::RunResult run =
        test_support::run_binary({"--headless", "--replay", dir.file("none.replay"), "--sd", dir.path()}, dir);
    EXPECT_EQ(run.status, 2);
    // With no line to blame, the path is followed directly by a colon and a space, without a line
    // number.
    EXPECT_NE(run.error_output.find(dir.file("none.replay") + ": "), std::string::npos) << run.error_output;
}

}  // namespace
