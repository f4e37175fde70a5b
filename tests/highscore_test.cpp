// The highscore file: two bytes, low byte first, in the card directory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include "game/game_state.h"
#include "game/highscore.h"
#include "platform/storage.h"
#include "stub_backend.h"
#include "test_support.h"

namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

constexpr const char* save_name = "glimbypixel.bin";

// The tests change state that outlives them, game::state and the card directory, so the reset runs
// on both sides. TearDown also runs after a failed ASSERT.
class Highscore : public ::testing::Test {
protected:
    void SetUp() override { test_support::reset_all_layers(); }
    void TearDown() override { test_support::reset_all_layers(); }
};

// Counts entries of any kind, directories included, but does not descend into them.
size_t files_in(const std::string& dir) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) {
        count++;
    }
    return count;
}

TEST_F(Highscore, LoadsWhatTheFileHolds) {
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no file at all
        uint16_t before;                  // highscore before the load
        uint16_t loaded;
    };
    // 0x34 + 0x12 * 256 gives 4660. Contents with a zero byte pass their length, because
    // std::string would otherwise end the literal at the first zero.
    const Case cases[] = {
        {"no file", std::nullopt, 0, 0},
        {"no file clears an earlier value", std::nullopt, 77, 0},
        {"empty file", std::string(), 0, 0},
        {"two bytes, low first", std::string("\x34\x12"), 0, 4660},
        {"largest value", std::string("\xff\xff"), 0, 65535},
        {"zero", std::string("\x00\x00", 2), 0, 0},
        {"one byte", std::string("\x05"), 0, 5},
        {"one byte replaces only the low byte", std::string("\x05"), 0xabcd, 0xab05},
        {"three bytes: the first two count", std::string("\x01\x02\x03"), 0, 0x0201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir card;
        // An empty string still creates a file, of zero bytes; only nullopt leaves the card bare.
        if (c.file) {
            write_file(card.file(save_name), *c.file);
        }
        platform::sd_set_directory(card.path().c_str());
        // Set before the load, so that a case can tell a cleared or half-replaced value from an
        // untouched one: 0xabcd with the single byte 05 becomes 0xab05.
        game::state.highscore = c.before;
        game::load_highscore();
        EXPECT_EQ(game::state.highscore, c.loaded);
    }
}

TEST_F(Highscore, SavesExactlyTwoBytes) {
    struct Case {
        const char* name;
        std::optional<std::string> old_file;
        uint16_t highscore;
        std::string written;
    };
    // 300 is 0x012c, so the file holds 2c, then 01.
    const Case cases[] = {
        {"new file", std::nullopt, 300, std::string("\x2c\x01")},
        {"replaces a longer file", std::string("\x01\x01\x03\x04"), 300, std::string("\x2c\x01")},
        {"high byte zero", std::string("\x00\x00", 2), 1, std::string("\x01\x00", 2)},
        {"largest value", std::nullopt, 65535, std::string("\xff\xff")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir card;
        if (c.old_file) {
            write_file(card.file(save_name), *c.old_file);
        }
        platform::sd_set_directory(card.path().c_str());
        game::state.highscore = c.highscore;
        game::save_highscore();
        EXPECT_EQ(read_file(card.file(save_name)), c.written);
        EXPECT_EQ(files_in(card.path()), 1u);  // no temporary file left behind

        // And it reads back.
        game::state.highscore = 0;
        // With the highscore zeroed first, a match can only come from the file.
        game::load_highscore();
        EXPECT_EQ(game::state.highscore, c.highscore);
    }
}

TEST_F(Highscore, MissingCardLoadsZeroAndSavesNothing) {
    TempDir parent;
    // The path is only named, never created, so the card directory is missing for both calls.
    const std::string card = parent.file("card");
    platform::sd_set_directory(card.c_str());
    // Nonzero, so the 0 expected below shows that the load cleared it.
    game::state.highscore = 9;
    game::load_highscore();
    EXPECT_EQ(game::state.highscore, 0);

    game::state.highscore = 300;
    game::save_highscore();
    // The save must not create the card directory, nor leave a file beside it.
    EXPECT_FALSE(std::filesystem::exists(card));
    EXPECT_EQ(files_in(parent.path()), 0u);
}

// A write that the system refuses (here: the file size limit) must leave the
// old file whole and no temporary file behind.
TEST_F(Highscore, FailedSaveKeepsTheOldFile) {
    TempDir card;
    write_file(card.file(save_name), "\x34\x12");
    platform::sd_set_directory(card.path().c_str());
    game::state.highscore = 300;

    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit no_growth = before;
    // Only the soft limit drops; the hard limit stays, so the process may raise it again
    // afterwards. At 0, no regular file can take even one byte, which is why the old save is
    // written earlier.
    no_growth.rlim_cur = 0;
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // save can handle.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &no_growth), 0);
    game::save_highscore();
    // The limit holds for the whole test process, so it is lifted before anything else writes a
    // file, and before the old signal handler returns.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(read_file(card.file(save_name)), "\x34\x12");
    EXPECT_EQ(files_in(card.path()), 1u);
    EXPECT_EQ(game::state.highscore, 300);  // kept in memory for the run
}

}  // namespace
